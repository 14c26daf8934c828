// The label table: constant-time AddLabel and FindLine on average, whatever the number of labels.
#include "model/label_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif

#include "text/vel_string.h"

namespace velprep {
namespace {

// The index hashes the upper-case form, so labels equal in any letter case meet in one
// probe sequence. The low bits pick the slot, so the high bits are folded into them.
std::size_t IndexHash(std::string_view text) {
  const std::uint64_t h = TextHash(text);
  return static_cast<std::size_t>(h ^ (h >> 29));
}

// Asks the system to back the whole 2 MiB pages of a large index with huge pages where it
// can: the index of a million labels, all of which is written when it is made, then takes
// a few page faults instead of thousands, and its scattered look-ups miss the address
// cache far less. Advice only: where it is not taken, nothing changes. A small index is
// left as it is, so that a program of few labels takes no more memory. (The texts grow
// as they are written, and huge pages there hold more memory than the texts take.)
void AdviseHugePages(void* buffer, std::size_t bytes) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
  if (bytes < 2 * kHugePage) return;
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(buffer) + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(buffer) + bytes) & ~(kHugePage - 1);
  if (begin < end) static_cast<void>(madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE));
#else
  static_cast<void>(buffer);
  static_cast<void>(bytes);
#endif
}

// Entry indexes are kept as 32-bit slot values; one stands for the empty slot.
constexpr std::size_t kMaxEntries = std::numeric_limits<std::uint32_t>::max() - 1;

}  // namespace

void GrowingText::Grow(std::size_t extra) {
  if (extra > std::numeric_limits<std::size_t>::max() / 2 - size_) throw std::bad_alloc();
  const std::size_t capacity = std::max<std::size_t>({64, size_ + extra, 2 * capacity_});
  void* grown = std::realloc(data_.get(), capacity);
  if (grown == nullptr) throw std::bad_alloc();
  static_cast<void>(data_.release());
  data_.reset(static_cast<char*>(grown));
  capacity_ = capacity;
}

VelBasicLine* BasicLabelTable::FindLine(std::string_view label) const {
  if (count_ == 0) return nullptr;
  const std::uint32_t slot = slots_[SlotOf(label)];
  return slot == kEmptySlot ? nullptr : LineOf(IndexIn(slot));
}

bool BasicLabelTable::AddLabel(std::string_view label, VelBasicLine* line) {
  // Waiting labels stand behind the stored texts, where this one would go.
  if (count_ >= kMaxEntries || StagedCount() > 0) return false;
  GrowIndex();
  std::uint32_t tag = 0;
  const std::size_t slot = SlotOf(label, tag);
  if (slots_[slot] != kEmptySlot) return false;
  text_.append(label);
  ends_.push_back(text_.size());
  Enter(slot, tag, line, label.size());
  return true;
}

std::size_t BasicLabelTable::BindStaged(VelBasicLine* line, const StagedLabelVisitor& visit) {
  std::size_t dropped = 0;
  std::size_t write = BeginOf(count_);  // where the next bound text goes
  std::size_t read = write;             // where the next waiting text starts
  const std::size_t staged = ends_.size();
  // Room for all of them at once: a long run of labels is not indexed again and again.
  GrowIndex(std::min(staged - count_, kMaxEntries - std::min(count_, kMaxEntries)));
  // The labels some places ahead are hashed and their slots fetched early: with a
  // million labels the index is far larger than the caches, and the fetches overlap.
  // Binding a label takes far less time than a fetch from memory, so the fetches run
  // well ahead.
  // Their texts lie behind the one being bound, where closing up does not reach.
  constexpr std::size_t kAhead = 32;
  std::array<std::size_t, kAhead> hashes{};
  const auto lookAhead = [&](std::size_t j) {
    const std::size_t begin = BeginOf(j);
    const std::size_t hash = IndexHash(std::string_view(text_).substr(begin, ends_[j] - begin));
    hashes[j % kAhead] = hash;
#if defined(__GNUC__)
    __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
#endif
  };
  for (std::size_t j = count_; j < std::min(staged, count_ + kAhead); ++j) lookAhead(j);
  const std::size_t firstStaged = count_;
  for (std::size_t k = count_; k < staged; ++k) {
    const std::size_t end = ends_[k];
    const std::size_t length = end - read;
    const std::string_view label = std::string_view(text_).substr(read, length);
    const std::size_t hash = hashes[k % kAhead];
    if (k + kAhead < staged) lookAhead(k + kAhead);
    if (count_ >= kMaxEntries) {
      ++dropped;
      if (visit) visit(k - firstStaged, label, false);
      read = end;
      continue;
    }
    GrowIndex();
    std::uint32_t tag = 0;
    const std::size_t slot = SlotOfHashed(label, hash, tag);
    const bool bound = slots_[slot] == kEmptySlot;
    if (visit) visit(k - firstStaged, label, bound);
    if (!bound) {
      ++dropped;  // the first definition stays in force
    } else {
      // Texts of dropped labels are closed up, so the stored texts stay contiguous.
      if (write != read) std::memmove(text_.data() + write, text_.data() + read, length);
      ends_[count_] = write + length;
      Enter(slot, tag, line, length);
      write += length;
    }
    read = end;
  }
  text_.resize(write);
  ends_.ShrinkTo(count_);
  return dropped;
}

void BasicLabelTable::DropStaged() {
  text_.resize(BeginOf(count_));
  ends_.ShrinkTo(count_);
}

void BasicLabelTable::Flush() {
  // Swapping with empty containers hands their memory back at once.
  text_.Release();
  ends_ = BlockedNumbers();
  std::vector<LineRun>().swap(runs_);
  std::vector<std::uint32_t>().swap(slots_);
  shortLengths_ = 0;
  lengths_.clear();
  count_ = 0;
}

VelBasicLine* BasicLabelTable::LineOf(std::size_t index) const {
  // The run that holds `index` is the last one that starts at or before it.
  const auto after = std::upper_bound(runs_.begin(), runs_.end(), index,
                                      [](std::size_t i, const LineRun& run) { return i < run.first; });
  return std::prev(after)->line;
}

std::size_t BasicLabelTable::SlotOf(std::string_view label) const {
  std::uint32_t tag = 0;
  return SlotOf(label, tag);
}

std::size_t BasicLabelTable::SlotOf(std::string_view label, std::uint32_t& tag) const {
  return SlotOfHashed(label, IndexHash(label), tag);
}

std::size_t BasicLabelTable::SlotOfHashed(std::string_view label, std::size_t hash, std::uint32_t& tag) const {
  tag = TagOf(hash);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t entry = slots_[slot];
    if (entry == kEmptySlot) return slot;
    // Another tag is another label: its text need not be fetched.
    if ((entry & ~indexMask_) != tag) continue;
    const std::size_t index = IndexIn(entry);
    if (ends_[index] - BeginOf(index) == label.size() && TextEquals(TextOf(index), label)) return slot;
  }
}

void BasicLabelTable::Reindex(std::size_t extra) {
  std::size_t size = std::max<std::size_t>(16, 2 * slots_.size());
  while (2 * (count_ + extra) > size) size *= 2;
  std::vector<std::uint32_t>().swap(slots_);  // the old index goes before the new one is made
  slots_.reserve(size);
  AdviseHugePages(slots_.data(), size * sizeof(std::uint32_t));
  slots_.assign(size, kEmptySlot);
  // Entry indexes stay below half the slot count, so the bits above log2(size) are free
  // for the tag.
  int indexBits = 0;
  while ((std::size_t{1} << indexBits) < size) ++indexBits;
  indexMask_ = indexBits >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << indexBits) - 1;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t index = 0; index < count_; ++index) {
    const std::size_t hash = IndexHash(TextOf(index));
    std::size_t slot = hash & mask;
    while (slots_[slot] != kEmptySlot) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::uint32_t>(index + 1) | TagOf(hash);
  }
}

}  // namespace velprep
