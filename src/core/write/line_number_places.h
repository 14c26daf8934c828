// The places of a statement where BASIC expects a line number without GOTO or GOSUB in
// front of it, which --all-targets replaces like the label after GOTO.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace velprep {

// A word that stands alone at such a place.
struct LineNumberPlace {
  std::size_t keywordColumn;  // the word that asks for a line number (THEN), or the list's comma
  std::size_t labelColumn;    // where the target begins
  std::size_t labelLength;
};

// The targets of `text`, in text order: after THEN, ELSE, RESTORE, RUN, RESUME (not
// RESUME 0), GO TO and GO SUB, and each entry of an ON ... GOTO or ON ... GOSUB list but
// the first. A target is a run of label characters with the end of the text, a colon, a
// comma or ELSE behind it; a BASIC keyword there is a statement and a marker in front of
// it leaves it to the marker. Quoted text, DATA statements and remarks hold none.
std::vector<LineNumberPlace> FindLineNumberPlaces(std::string_view text);

}  // namespace velprep
