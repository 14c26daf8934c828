// Header blocks and bodies of the base protocol. A header block is a run of lines, each
// "Name: value" ended by CR LF (a bare LF is taken too), closed by an empty line; only
// Content-Length is read, and its name matches in any letter case. Bytes that frame no
// message are reported and passed over up to the next Content-Length header, so that one
// wrong length costs one message, not the rest of the conversation.
#include "protocol/message_reader.h"

#include <algorithm>

#include "text/char_class.h"
#include "text/decimal.h"
#include "text/vel_string.h"

namespace velprep::lsp {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// What a header block says about the body that follows it.
struct Header {
  bool hasLength = false;
  bool badLength = false;  // a Content-Length that is not a number
  std::size_t length = 0;  // saturates at the largest size_t
};

Header ReadHeader(std::string_view block) {
  Header header;
  std::size_t pos = 0;
  while (pos < block.size()) {
    std::size_t end = block.find('\n', pos);
    if (end == std::string_view::npos) end = block.size();
    const std::string_view line = block.substr(pos, end - pos);
    pos = end + 1;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (!TextEquals(Trim(line.substr(0, colon)), "Content-Length") || header.hasLength) continue;
    header.hasLength = true;
    const std::string_view value = Trim(line.substr(colon + 1));
    header.badLength = value.empty() || !std::all_of(value.begin(), value.end(), IsDigit);
    header.length = LeadingDecimal(value, static_cast<std::size_t>(-1));
  }
  return header;
}

constexpr std::string_view kLengthHeader = "Content-Length:";

// Where the next "Content-Length:" (in any letter case) begins in `text` after its first
// byte, or `otherwise` when none has arrived whole.
std::size_t NextHeaderAt(std::string_view text, std::size_t otherwise) {
  for (std::size_t at = 1; at + kLengthHeader.size() <= text.size(); ++at) {
    if (TextEquals(text.substr(at, kLengthHeader.size()), kLengthHeader)) return at;
  }
  return otherwise;
}

}  // namespace

void MessageReader::Feed(std::string_view bytes) {
  if (skipping_ > 0) {
    const std::size_t skipped = std::min(skipping_, bytes.size());
    skipping_ -= skipped;
    bytes.remove_prefix(skipped);
  }
  buffer_.append(bytes);
}

void MessageReader::Consume(std::size_t count) {
  start_ += count;
  // The consumed front is dropped once it is the larger part, so a long conversation
  // neither grows the buffer nor moves every message twice.
  if (start_ >= buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > buffer_.size() / 2 && start_ > 4096) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
}

MessageReader::Event MessageReader::Next() {
  Event event;
  if (skipping_ > 0) return event;
  const std::string_view pending = std::string_view(buffer_).substr(start_);
  // Blank lines between messages are passed over.
  std::size_t lead = 0;
  while (lead < pending.size() && (pending[lead] == '\r' || pending[lead] == '\n')) ++lead;
  if (lead > 0) {
    Consume(lead);
    return Next();
  }

  // The header block ends at the first empty line.
  std::size_t blockEnd = std::string_view::npos;  // where the empty line starts
  std::size_t bodyStart = 0;
  for (std::size_t pos = 0; pos < pending.size();) {
    const std::size_t lf = pending.find('\n', pos);
    if (lf == std::string_view::npos) break;
    const std::size_t next = lf + 1;
    if (next < pending.size() && pending[next] == '\n') {
      blockEnd = lf;
      bodyStart = next + 1;
      break;
    }
    if (next + 1 < pending.size() && pending[next] == '\r' && pending[next + 1] == '\n') {
      blockEnd = lf;
      bodyStart = next + 2;
      break;
    }
    if (next >= kMaxHeaderBytes) break;
    pos = next;
  }
  if (blockEnd == std::string_view::npos) {
    if (pending.size() > kMaxHeaderBytes) {
      event.kind = Event::kFramingError;
      event.text =
          "header block longer than 64 KiB without an empty line; passed over up to the next Content-Length header";
      Consume(NextHeaderAt(pending, pending.size()));
    }
    return event;
  }

  const Header header = ReadHeader(pending.substr(0, blockEnd));
  if (!header.hasLength || header.badLength) {
    // The bytes are not where a message was expected (the tail of a body longer than its
    // Content-Length said, say): they are passed over up to the next Content-Length
    // header, which begins the next message.
    event.kind = Event::kFramingError;
    event.text = header.hasLength
                     ? "Content-Length is not a number; passed over up to the next Content-Length header"
                     : "header block without Content-Length; passed over up to the next Content-Length header";
    Consume(NextHeaderAt(pending, bodyStart));
    return event;
  }
  if (header.length > kMaxMessageBytes) {
    // The body is passed over, as far as it has arrived and as it arrives.
    event.kind = Event::kFramingError;
    event.text = "Content-Length above 256 MiB; the message is passed over";
    const std::size_t here = std::min(header.length, pending.size() - bodyStart);
    skipping_ = header.length - here;
    Consume(bodyStart + here);
    return event;
  }
  if (pending.size() - bodyStart < header.length) return event;  // the body is still coming
  event.kind = Event::kMessage;
  event.text.assign(pending.substr(bodyStart, header.length));
  Consume(bodyStart + header.length);
  return event;
}

std::string FrameMessage(std::string_view body) {
  std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  framed.append(body);
  return framed;
}

}  // namespace velprep::lsp
