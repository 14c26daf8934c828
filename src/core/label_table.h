// The label table: from label text to the statement line the label names. Labels
// match under the string type's case switch, so LOOP, Loop and loop are one label.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "token.h"

namespace velprep {

class VelBasicLine;

// An entry of the label table: the label (owned through the table) and the line it
// names (owned by the document's lines).
class TBasicLabelLineAssoc {
 public:
  TBasicLabelLineAssoc(std::unique_ptr<VelBasicLabel> label, VelBasicLine* line)
      : key(std::move(label)), value(line) {}

  std::unique_ptr<VelBasicLabel> key;
  VelBasicLine* value;
};

// Two entries are equal when their labels are; the lines play no part.
bool operator==(const TBasicLabelLineAssoc& a, const TBasicLabelLineAssoc& b);
std::size_t HashValue(const VelBasicLabel& label);
std::size_t HashValue(const TBasicLabelLineAssoc& element);

class BasicLabelTable {
 public:
  // Stores the element and answers true, taking it over; answers false and leaves the
  // element with the caller when an equal label is stored already.
  bool Add(std::unique_ptr<TBasicLabelLineAssoc>& element);
  // Answers the stored element whose label equals the key's label, or null.
  TBasicLabelLineAssoc* Find(const TBasicLabelLineAssoc& key) const;
  TBasicLabelLineAssoc* Find(std::string_view label) const;
  // Tells whether some stored label has exactly this many characters: a cheap test that
  // spares hashing a long text that cannot be a label.
  bool HoldsLabelOfLength(std::size_t length) const;
  // Destroys every element and its label; the lines they name are not touched.
  void Flush();
  std::size_t size() const { return elements_.size(); }
  // Calls `visit` with every stored element, in no particular order.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const auto& entry : elements_) visit(*entry.second);
  }

 private:
  struct KeyHash {
    std::size_t operator()(std::string_view text) const;
  };
  struct KeyEqual {
    bool operator()(std::string_view a, std::string_view b) const;
  };

  // Keys view the text of the element's own label, which lives as long as the element.
  std::unordered_map<std::string_view, std::unique_ptr<TBasicLabelLineAssoc>, KeyHash, KeyEqual> elements_;
  std::unordered_map<std::size_t, std::size_t> lengthCounts_;
};

}  // namespace velprep
