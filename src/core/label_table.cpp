// The label table: constant-time Add and Find on average, whatever the number of labels.
#include "label_table.h"

namespace velprep {

bool operator==(const TBasicLabelLineAssoc& a, const TBasicLabelLineAssoc& b) { return *a.key == *b.key; }
std::size_t HashValue(const VelBasicLabel& label) { return label.Hash(); }
std::size_t HashValue(const TBasicLabelLineAssoc& element) { return HashValue(*element.key); }

std::size_t BasicLabelTable::KeyHash::operator()(std::string_view text) const { return TextHash(text); }
bool BasicLabelTable::KeyEqual::operator()(std::string_view a, std::string_view b) const {
  return TextEquals(a, b);
}

bool BasicLabelTable::Add(std::unique_ptr<TBasicLabelLineAssoc>& element) {
  const std::string_view text = element->key->view();
  if (elements_.find(text) != elements_.end()) return false;
  ++lengthCounts_[text.size()];
  elements_.emplace(text, std::move(element));
  return true;
}

TBasicLabelLineAssoc* BasicLabelTable::Find(const TBasicLabelLineAssoc& key) const {
  return Find(key.key ? key.key->view() : std::string_view{});
}

TBasicLabelLineAssoc* BasicLabelTable::Find(std::string_view label) const {
  const auto it = elements_.find(label);
  return it == elements_.end() ? nullptr : it->second.get();
}

bool BasicLabelTable::HoldsLabelOfLength(std::size_t length) const { return lengthCounts_.count(length) != 0; }

void BasicLabelTable::Flush() {
  elements_.clear();
  lengthCounts_.clear();
}

}  // namespace velprep
