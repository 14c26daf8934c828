// The label table: constant-time Add and Find on average, whatever the number of labels.
#include "label_table.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "char_class.h"

namespace velprep {
namespace {

// The index hashes the upper-case form whatever the case switch says: texts that are
// equal in either setting then always meet in one probe sequence.
std::size_t IndexHash(std::string_view text) {
  std::uint64_t h = 1469598103934665603ULL;
  for (char c : text) {
    h ^= static_cast<unsigned char>(ToUpper(c));
    h *= 1099511628211ULL;
  }
  return static_cast<std::size_t>(h ^ (h >> 29));
}

// Entry indexes are kept as 32-bit slot values; one stands for the empty slot.
constexpr std::size_t kMaxEntries = std::numeric_limits<std::uint32_t>::max() - 1;

}  // namespace

bool operator==(const TBasicLabelLineAssoc& a, const TBasicLabelLineAssoc& b) { return *a.key == *b.key; }
std::size_t HashValue(const VelBasicLabel& label) { return label.Hash(); }
std::size_t HashValue(const TBasicLabelLineAssoc& element) { return HashValue(*element.key); }

bool BasicLabelTable::Add(std::unique_ptr<TBasicLabelLineAssoc>& element) {
  if (!AddLabel(element->key ? element->key->view() : std::string_view{}, element->value)) return false;
  element.reset();  // the table keeps the label's text, and makes an entry again when asked
  return true;
}

TBasicLabelLineAssoc* BasicLabelTable::Find(const TBasicLabelLineAssoc& key) const {
  return Find(key.key ? key.key->view() : std::string_view{});
}

TBasicLabelLineAssoc* BasicLabelTable::Find(std::string_view label) const {
  if (count_ == 0) return nullptr;
  const std::uint32_t slot = slots_[SlotOf(label)];
  return slot == kEmptySlot ? nullptr : Element(slot - 1);
}

VelBasicLine* BasicLabelTable::FindLine(std::string_view label) const {
  if (count_ == 0) return nullptr;
  const std::uint32_t slot = slots_[SlotOf(label)];
  return slot == kEmptySlot ? nullptr : LineOf(slot - 1);
}

bool BasicLabelTable::AddLabel(std::string_view label, VelBasicLine* line) {
  if (count_ >= kMaxEntries) return false;
  // Waiting labels stand behind the stored texts; they go first and come back after.
  std::string staged;
  std::vector<std::uint64_t> stagedEnds;
  if (StagedCount() > 0) {
    const std::size_t begin = BeginOf(count_);
    staged.assign(text_, begin);
    for (std::size_t i = count_; i < ends_.size(); ++i) stagedEnds.push_back(ends_[i] - begin);
    DropStaged();
  }
  GrowIndex();
  const std::size_t slot = SlotOf(label);
  const bool stored = slots_[slot] == kEmptySlot;
  if (stored) {
    text_.append(label);
    ends_.push_back(text_.size());
    Enter(slot, line);
  }
  const std::size_t base = text_.size();
  text_.append(staged);
  for (const std::uint64_t end : stagedEnds) ends_.push_back(base + end);
  return stored;
}

void BasicLabelTable::StageLabel(std::string_view label) {
  text_.append(label);
  ends_.push_back(text_.size());
}

std::size_t BasicLabelTable::BindStaged(VelBasicLine* line) {
  std::size_t dropped = 0;
  std::size_t write = BeginOf(count_);  // where the next bound text goes
  std::size_t read = write;             // where the next waiting text starts
  const std::size_t staged = ends_.size();
  for (std::size_t k = count_; k < staged; ++k) {
    const std::size_t end = ends_[k];
    const std::size_t length = end - read;
    const std::string_view label = std::string_view(text_).substr(read, length);
    if (count_ >= kMaxEntries) {
      ++dropped;
      read = end;
      continue;
    }
    GrowIndex();
    const std::size_t slot = SlotOf(label);
    if (slots_[slot] != kEmptySlot) {
      ++dropped;  // the first definition stays in force
    } else {
      // Texts of dropped labels are closed up, so the stored texts stay contiguous.
      if (write != read) std::memmove(text_.data() + write, text_.data() + read, length);
      ends_[count_] = write + length;
      Enter(slot, line);
      write += length;
    }
    read = end;
  }
  text_.resize(write);
  ends_.resize(count_);
  return dropped;
}

void BasicLabelTable::DropStaged() {
  text_.resize(BeginOf(count_));
  ends_.resize(count_);
}

void BasicLabelTable::Flush() {
  // Swapping with empty containers hands their memory back at once.
  std::string().swap(text_);
  std::vector<std::uint64_t>().swap(ends_);
  std::vector<LineRun>().swap(runs_);
  std::vector<std::uint32_t>().swap(slots_);
  lengths_.clear();
  elements_.clear();
  count_ = 0;
}

VelBasicLine* BasicLabelTable::LineOf(std::size_t index) const {
  // The run that holds `index` is the last one that starts at or before it.
  const auto after = std::upper_bound(runs_.begin(), runs_.end(), index,
                                      [](std::size_t i, const LineRun& run) { return i < run.first; });
  return std::prev(after)->line;
}

std::size_t BasicLabelTable::SlotOf(std::string_view label) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = IndexHash(label) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t entry = slots_[slot];
    if (entry == kEmptySlot) return slot;
    const std::size_t index = entry - 1;
    if (ends_[index] - BeginOf(index) == label.size() && TextEquals(TextOf(index), label)) return slot;
  }
}

void BasicLabelTable::Enter(std::size_t slot, VelBasicLine* line) {
  const std::size_t index = count_++;
  slots_[slot] = static_cast<std::uint32_t>(index + 1);
  if (runs_.empty() || runs_.back().line != line) runs_.push_back({index, line});
  lengths_.insert(ends_[index] - BeginOf(index));
}

void BasicLabelTable::GrowIndex() {
  // At most half the slots are used, so a probe ends soon at an empty one.
  if (2 * (count_ + 1) <= slots_.size()) return;
  std::vector<std::uint32_t>(std::max<std::size_t>(16, 2 * slots_.size()), kEmptySlot).swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t index = 0; index < count_; ++index) {
    std::size_t slot = IndexHash(TextOf(index)) & mask;
    while (slots_[slot] != kEmptySlot) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::uint32_t>(index + 1);
  }
}

TBasicLabelLineAssoc* BasicLabelTable::Element(std::size_t index) const {
  std::unique_ptr<TBasicLabelLineAssoc>& element = elements_[index];
  if (!element) element = std::make_unique<TBasicLabelLineAssoc>(std::make_unique<VelBasicLabel>(TextOf(index)), LineOf(index));
  return element.get();
}

}  // namespace velprep
