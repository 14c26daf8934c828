// The label table: from label text to the statement line the label names. Labels match
// in any letter case, so LOOP, Loop and loop are one label.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace velprep {

class VelBasicLine;

// Numbers kept in blocks of a fixed size: growing never copies what is stored, so a
// million waiting labels keep their peak memory near their size, and reaching one is a
// shift and a mask.
class BlockedNumbers {
 public:
  std::uint64_t& operator[](std::size_t i) { return blocks_[i >> kShift][i & kMask]; }
  std::uint64_t operator[](std::size_t i) const { return blocks_[i >> kShift][i & kMask]; }
  std::size_t size() const { return size_; }
  void push_back(std::uint64_t value) {
    if ((size_ >> kShift) == blocks_.size()) blocks_.push_back(NewBlock());
    (*this)[size_++] = value;
  }
  // Keeps the first `count` numbers (count <= size()), handing back the blocks behind them.
  void ShrinkTo(std::size_t count) {
    size_ = count;
    blocks_.resize((count + kMask) >> kShift);
  }

 private:
  static constexpr std::size_t kShift = 12;
  static constexpr std::size_t kBlock = std::size_t{1} << kShift;
  static constexpr std::size_t kMask = kBlock - 1;
  // A block left uninitialised: every number in it is written before it is read. A
  // standard library without make_unique_for_overwrite (Emscripten's) gets the same from
  // a plain new.
  static std::unique_ptr<std::uint64_t[]> NewBlock() {
#if defined(__cpp_lib_smart_ptr_for_overwrite)
    return std::make_unique_for_overwrite<std::uint64_t[]>(kBlock);
#else
    return std::unique_ptr<std::uint64_t[]>(new std::uint64_t[kBlock]);
#endif
  }
  std::vector<std::unique_ptr<std::uint64_t[]>> blocks_;
  std::size_t size_ = 0;
};

// Bytes appended one text after another into one buffer that grows with realloc: a large
// buffer then grows where it stands, or has its pages moved by the system, instead of
// being copied into a new one. A million labels' texts are not copied as they arrive.
class GrowingText {
 public:
  GrowingText() = default;
  GrowingText(const GrowingText&) = delete;
  GrowingText& operator=(const GrowingText&) = delete;
  std::size_t size() const { return size_; }
  char* data() { return data_.get(); }
  operator std::string_view() const { return {data_.get(), size_}; }
  void append(std::string_view bytes) {
    if (bytes.size() > capacity_ - size_) {
      // Bytes of this buffer's own move with it.
      const bool own = size_ > 0 && std::less_equal<>()(data_.get(), bytes.data()) &&
                       std::less<>()(bytes.data(), data_.get() + size_);
      const std::size_t offset = own ? static_cast<std::size_t>(bytes.data() - data_.get()) : 0;
      Grow(bytes.size());
      if (own) bytes = std::string_view(data_.get() + offset, bytes.size());
    }
    if (!bytes.empty()) std::memcpy(data_.get() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  // Keeps the first `size` bytes (size <= size()).
  void resize(std::size_t size) { size_ = size; }
  // Drops every byte and hands the buffer back.
  void Release() {
    data_.reset();
    size_ = 0;
    capacity_ = 0;
  }

 private:
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  void Grow(std::size_t extra);
  std::unique_ptr<char, Free> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// AddLabel and FindLine take constant time on average however many labels there are. A
// program may hold a million labels, so the texts live side by side in one buffer, the
// lines in runs (the labels bound to one statement are stored one after the other), and
// the lookup is an open-addressing index.
class BasicLabelTable {
 public:
  // Stores `label` as naming `line` and answers true, or answers false when an equal
  // label is stored already or labels are waiting (see StageLabel).
  bool AddLabel(std::string_view label, VelBasicLine* line);
  // Answers the line that `label` names, or null.
  VelBasicLine* FindLine(std::string_view label) const;

  // Labels that wait for their statement: kept in the table's own text buffer, so a
  // long run of labels is not copied again when it is bound, but not yet found.
  void StageLabel(std::string_view label) {
    text_.append(label);
    ends_.push_back(text_.size());
  }
  std::size_t StagedCount() const { return ends_.size() - count_; }
  // Told of each waiting label as BindStaged takes it, oldest first: its place among the
  // waiting labels (from 0), its text (valid during the call only), and whether it was
  // bound (false: dropped).
  using StagedLabelVisitor = std::function<void(std::size_t, std::string_view, bool)>;
  // Binds every waiting label, oldest first, to `line`. A label equal to one stored
  // already (or bound earlier in the same run) is dropped; answers how many were.
  std::size_t BindStaged(VelBasicLine* line, const StagedLabelVisitor& visit = {});
  // Drops every waiting label.
  void DropStaged();

  // Tells whether some stored label has exactly this many characters: a cheap test that
  // spares hashing a long text that cannot be a label.
  bool HoldsLabelOfLength(std::size_t length) const {
    return length < 64 ? (shortLengths_ >> length) & 1 : lengths_.count(length) != 0;
  }
  // Forgets every label; the lines they name are not touched.
  void Flush();
  std::size_t size() const { return count_; }
  // Calls `visit` with every stored label (as first defined) and the line it names, in
  // the order stored.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (std::size_t i = 0; i < count_; ++i) visit(TextOf(i), LineOf(i));
  }

 private:
  // The labels bound to one statement, from entry `first` up to the next run.
  struct LineRun {
    std::size_t first;
    VelBasicLine* line;
  };
  static constexpr std::uint32_t kEmptySlot = 0;

  std::size_t BeginOf(std::size_t index) const { return index == 0 ? 0 : ends_[index - 1]; }
  std::string_view TextOf(std::size_t index) const {
    return std::string_view(text_).substr(BeginOf(index), ends_[index] - BeginOf(index));
  }
  VelBasicLine* LineOf(std::size_t index) const;
  // The slot that holds `label`, or the empty slot where it would go.
  std::size_t SlotOf(std::string_view label) const;
  // The same, and the tag that the label's slot holds.
  std::size_t SlotOf(std::string_view label, std::uint32_t& tag) const;
  // The same for a label whose hash is known.
  std::size_t SlotOfHashed(std::string_view label, std::size_t hash, std::uint32_t& tag) const;
  // A slot holds the entry index + 1 in its low bits and a tag of the label's hash in
  // the bits above: a probe passes over other labels without reading their texts.
  std::size_t IndexIn(std::uint32_t slot) const { return (slot & indexMask_) - 1; }
  std::uint32_t TagOf(std::size_t hash) const {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32) & ~indexMask_;
  }
  // Makes entry `count_`, whose text of `length` bytes stands at the end of the stored
  // texts, findable.
  void Enter(std::size_t slot, std::uint32_t tag, VelBasicLine* line, std::size_t length) {
    const std::size_t index = count_++;
    slots_[slot] = static_cast<std::uint32_t>(index + 1) | tag;
    if (runs_.empty() || runs_.back().line != line) runs_.push_back({index, line});
    if (length < 64) {
      shortLengths_ |= std::uint64_t{1} << length;
    } else {
      lengths_.insert(length);
    }
  }
  // Makes room in the index for `extra` more entries: at most half the slots are used,
  // so a probe ends soon at an empty one.
  void GrowIndex(std::size_t extra = 1) {
    if (2 * (count_ + extra) > slots_.size()) Reindex(extra);
  }
  void Reindex(std::size_t extra);

  GrowingText text_;                             // texts of the stored labels, then of the waiting ones
  BlockedNumbers ends_;                          // where each label's text ends in `text_`
  std::size_t count_ = 0;                        // stored labels; the waiting ones follow in `ends_`
  std::vector<LineRun> runs_;                    // by entry, in the order stored
  std::vector<std::uint32_t> slots_;             // tag and entry index + 1, or kEmptySlot
  std::uint32_t indexMask_ = ~std::uint32_t{0};  // the bits of a slot that hold the index
  std::uint64_t shortLengths_ = 0;               // bit n set: a stored label has n characters (n < 64)
  std::unordered_set<std::size_t> lengths_;      // the lengths of 64 characters and more
};

}  // namespace velprep
