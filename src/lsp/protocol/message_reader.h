// The base protocol of the language server: messages framed by a header block with a
// Content-Length, as the client writes them. The reader takes bytes as they arrive and
// hands out whole message bodies, or a framing error for a header block it cannot use;
// it never waits and never fails on any input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velprep::lsp {

// The largest body taken; a longer one is passed over and reported.
inline constexpr std::size_t kMaxMessageBytes = std::size_t{256} << 20;
// The longest header block looked at; a longer one is dropped and reported.
inline constexpr std::size_t kMaxHeaderBytes = 64 << 10;

class MessageReader {
 public:
  struct Event {
    enum Kind { kNothing, kMessage, kFramingError };
    Kind kind = kNothing;
    std::string text;  // the body of a message, or what was wrong with the framing
  };

  // Adds bytes as read from the client.
  void Feed(std::string_view bytes);
  // Answers the next whole message or framing error, or kNothing while the bytes so far
  // end inside a message.
  Event Next();
  // True when bytes of an unfinished message are buffered.
  bool HasPartialMessage() const { return start_ < buffer_.size() || skipping_ > 0; }

 private:
  void Consume(std::size_t count);

  std::string buffer_;
  std::size_t start_ = 0;     // buffer_[0, start_) is consumed
  std::size_t skipping_ = 0;  // bytes of an oversized body still to pass over
};

// Frames a body for the client: its header block and the body.
std::string FrameMessage(std::string_view body);

}  // namespace velprep::lsp
