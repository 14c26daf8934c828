// The base protocol and JSON-RPC: framing, the lifecycle, and every kind of bad input,
// each of which gets its error and leaves the server able to go on.
#include <gtest/gtest.h>

#include "conversation.h"
#include "protocol/message_reader.h"

namespace velprep::lsp::testing {
namespace {

// Feeds the reader in the given pieces and answers every event it gives.
std::vector<MessageReader::Event> ReadAll(const std::vector<std::string>& pieces) {
  // One reader takes every piece, so an unfinished header or body waits inside it for the bytes of
  // the next one.
  MessageReader reader;
  std::vector<MessageReader::Event> events;
  for (const std::string& piece : pieces) {
    reader.Feed(piece);
    // One Feed can complete several messages, so Next is called until it gives kNothing before the
    // next piece goes in. What is still incomplete after the last piece yields no event, which is
    // why "body not yet complete" expects an empty list.
    for (auto e = reader.Next(); e.kind != MessageReader::Event::kNothing; e = reader.Next()) events.push_back(e);
  }
  return events;
}

// The pieces go to one reader in order, and `expected` lists the events of all of them together.
// How the bytes are cut must not change that list.
struct FramingCase {
  const char* name;
  std::vector<std::string> pieces;
  // "M:<body>" for a message, "E:<what>" for a framing error.
  std::vector<std::string> expected;
};

// A body one byte longer than its Content-Length says (a client that counted the
// characters of "é", not its bytes), then `count` well-formed messages.
std::string LongBodyThenMessages(int count, std::vector<std::string>& expected) {
  // The last byte of this body is its closing brace. With a length one too small, the reader
  // delivers the body without the brace, and the brace is left standing in front of the next
  // header.
  const std::string body = "{\"jsonrpc\":\"2.0\",\"method\":\"x\",\"params\":\"\xC3\xA9\"}";
  std::string bytes = "Content-Length: " + std::to_string(body.size() - 1) + "\r\n\r\n" + body;
  // The stray brace makes the next header name "}Content-Length", so that block counts as one
  // without a length. The reader then picks up at the "Content-Length" inside the same block, so
  // no following message is lost and all `count` of them are expected after one error. Whatever
  // `expected` held before is replaced.
  expected = {"M:" + body.substr(0, body.size() - 1),
              "E:header block without Content-Length; passed over up to the next Content-Length header"};
  for (int i = 0; i < count; ++i) {
    const std::string message = "{\"id\":" + std::to_string(i) + "}";
    bytes += FrameMessage(message);
    expected.push_back("M:" + message);
  }
  return bytes;
}

TEST(MessageReader, FramesBodiesAndReportsBadHeaders) {
  const std::string noLength =
      "E:header block without Content-Length; passed over up to the next Content-Length header";
  const std::string notANumber = "E:Content-Length is not a number; passed over up to the next Content-Length header";
  const std::string tooLong =
      "E:header block longer than 64 KiB without an empty line; passed over up to the next Content-Length header";
  std::vector<std::string> afterLongBody;
  const std::string longBody = LongBodyThenMessages(20, afterLongBody);
  // clang-format off
  const std::vector<FramingCase> cases = {
      {"one message", {"Content-Length: 2\r\n\r\n{}"}, {"M:{}"}},
      {"split in every place", {"Conte", "nt-Length: 5\r", "\n\r\n[1", ",2]"}, {"M:[1,2]"}},
      {"two in one piece", {"Content-Length: 1\r\n\r\nAContent-Length: 1\r\n\r\nB"}, {"M:A", "M:B"}},
      {"name in any case, other headers", {"content-type: x\r\nCONTENT-LENGTH:3\r\n\r\nabc"}, {"M:abc"}},
      {"bare line feeds", {"Content-Length: 2\n\n{}"}, {"M:{}"}},
      {"body not yet complete", {"Content-Length: 10\r\n\r\n12345"}, {}},
      {"missing Content-Length, then a good message",
       {"Content-Type: x\r\n\r\nContent-Length: 2\r\n\r\nok"}, {noLength, "M:ok"}},
      {"length that is no number", {"Content-Length: 1x\r\n\r\nContent-Length: 1\r\n\r\nZ"}, {notANumber, "M:Z"}},
      {"empty length", {"Content-Length: \r\n\r\n"}, {notANumber}},
      {"length of a thousand digits", {"Content-Length: " + std::string(1000, '9') + "\r\n\r\n"},
       {"E:Content-Length above 256 MiB; the message is passed over"}},
      {"length one past 256 MiB", {"Content-Length: " + std::to_string(kMaxMessageBytes + 1) + "\r\n\r\n{}"},
       {"E:Content-Length above 256 MiB; the message is passed over"}},
      {"a body longer than its length, then 20 messages", {longBody}, afterLongBody},
      {"the same in pieces of 7 bytes", [&] {
         // Seven bytes are fewer than the 14 of "Content-Length", so every header name is cut at
         // least once, including the one the reader has to find again after the stray brace. The
         // last piece may be shorter, as substr stops at the end.
         std::vector<std::string> pieces;
         for (std::size_t i = 0; i < longBody.size(); i += 7) pieces.push_back(longBody.substr(i, 7));
         return pieces;
       }(), afterLongBody},
      {"bytes in front of a header", {"xyzContent-Length: 1\r\n\r\nA"}, {noLength, "M:A"}},
      {"an empty CR LF line between two messages", {"Content-Length: 1\r\n\r\nA\r\nContent-Length: 1\r\n\r\nB"},
       {"M:A", "M:B"}},
      {"blank lines of either kind between two messages",
       {"Content-Length: 1\r\n\r\nA\r\n\r\n\n", "\nContent-Length: 1\r\n\r\nB"}, {"M:A", "M:B"}},
      {"two bare-LF framed messages in one write", {"Content-Length: 1\n\nAContent-Length: 1\n\nB"}, {"M:A", "M:B"}},
      {"a header block just under 64 KiB",
       {"X: " + std::string(kMaxHeaderBytes - 100, 'h') + "\r\nContent-Length: 2\r\n\r\n{}"}, {"M:{}"}},
      {"a header block just over 64 KiB",
       {"X: " + std::string(kMaxHeaderBytes, 'h') + "\r\nContent-Length: 2\r\n\r\n{}"}, {tooLong, "M:{}"}},
      {"body of zero bytes", {"Content-Length: 0\r\n\r\n"}, {"M:"}},
      {"body bytes are taken as they are", {"Content-Length: 4\r\n\r\n\r\n\r\n"}, {"M:\r\n\r\n"}},
  };
  // clang-format on
  for (const FramingCase& c : cases) {
    // ReadAll leaves out kNothing, so an event that is not a message is shown as an error.
    std::vector<std::string> got;
    for (const auto& e : ReadAll(c.pieces)) {
      got.push_back((e.kind == MessageReader::Event::kMessage ? "M:" : "E:") + e.text);
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// The refusal comes as soon as the header is complete, before a byte of the body is there. From
// then on the reader has to count off exactly the announced length across several feeds, without a
// second error.
TEST(MessageReader, PassesOverAnOversizedBodyAsItArrives) {
  MessageReader reader;
  const std::size_t length = kMaxMessageBytes + 10;
  reader.Feed("Content-Length: " + std::to_string(length) + "\r\n\r\n");
  const auto refused = reader.Next();
  EXPECT_EQ(refused.kind, MessageReader::Event::kFramingError);
  EXPECT_EQ(refused.text, "Content-Length above 256 MiB; the message is passed over");
  // Four bytes of the refused body are still due after this, so there is nothing to report yet.
  reader.Feed(std::string(length - 4, 'x'));
  EXPECT_EQ(reader.Next().kind, MessageReader::Event::kNothing);
  // The four x's end the refused body and a good header follows at once. Counting one byte too few
  // would leave an x in front of the header name, and one too many would eat its C.
  reader.Feed("xxxxContent-Length: 2\r\n\r\n{}");
  const auto event = reader.Next();
  EXPECT_EQ(event.kind, MessageReader::Event::kMessage);
  EXPECT_EQ(event.text, "{}");
}

// One byte past the limit without any line end is enough for the error. The reader must also let
// go of the block: HasPartialMessage would be true if those bytes still counted as a message
// begun.
TEST(MessageReader, DropsAHeaderBlockThatNeverEnds) {
  MessageReader reader;
  reader.Feed(std::string(kMaxHeaderBytes + 1, 'h'));
  EXPECT_EQ(reader.Next().kind, MessageReader::Event::kFramingError);
  EXPECT_FALSE(reader.HasPartialMessage());
}

TEST(MessageReader, FrameMessageIsReadBack) {
  // This body has 9 characters but 10 bytes, as the e acute takes two. FrameMessage has to
  // announce 10, or the body read back would lose its closing brace.
  const std::string body = "{\"a\":\"\xc3\xa9\"}";
  const auto events = ReadAll({FrameMessage(body)});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].text, body);
  EXPECT_EQ(FrameMessage("{}"), "Content-Length: 2\r\n\r\n{}");
}

// Gives 0 for a message without an error, so a check for a certain code fails with a plain
// mismatch when the server answered normally.
int ErrorCode(const Json& message) { return message.contains("error") ? message["error"]["code"].get<int>() : 0; }

// Walks one server through its states in order: not initialized, running, shut down, exited. The
// same hover request is refused with a different code before initialize than after shutdown, and
// each check depends on the state left by the calls above it.
TEST(Lifecycle, InitializeShutdownExit) {
  Conversation c;
  // Before initialize: requests are refused, notifications are dropped.
  EXPECT_EQ(ErrorCode(c.Request("textDocument/hover", Conversation::At(0, 0))), kServerNotInitialized);
  // A notification has no id to answer to, so an early didOpen produces no message at all, not
  // even an error.
  EXPECT_TRUE(
      c.Notify("textDocument/didOpen", {{"textDocument", {{"uri", "u"}, {"version", 1}, {"text", ""}}}}).empty());

  const Json result = c.Initialize();
  const Json& caps = result["capabilities"];
  // In the protocol 2 stands for incremental sync: the client sends edits by range, not the whole
  // text each time.
  EXPECT_EQ(caps["textDocumentSync"]["change"], 2);
  EXPECT_EQ(caps["positionEncoding"], "utf-16");
  for (const char* provider : {"definitionProvider", "referencesProvider", "documentSymbolProvider", "hoverProvider"}) {
    EXPECT_EQ(caps[provider], true) << provider;
  }
  EXPECT_EQ(caps["renameProvider"]["prepareProvider"], true);
  EXPECT_TRUE(caps.contains("completionProvider"));
  EXPECT_EQ(result["serverInfo"]["name"], "velprep-lsp");
  // A second initialize is refused, and the server stays in its running state.
  EXPECT_EQ(ErrorCode(c.Request("initialize", {{"capabilities", Json::object()}})), kInvalidRequest);

  // Request returns the whole message, so this asks for the presence of a result, whatever its
  // value.
  EXPECT_TRUE(c.Request("shutdown", nullptr).contains("result"));
  EXPECT_EQ(ErrorCode(c.Request("textDocument/hover", Conversation::At(0, 0))), kInvalidRequest);
  // Shutdown alone does not end the server; it waits for the exit notification.
  EXPECT_FALSE(c.server().Exited());
  c.Notify("exit", nullptr);
  EXPECT_TRUE(c.server().Exited());
  // The code is 0 because shutdown came before exit. ExitWithoutShutdownIsAFailure leaves that
  // step out and gets 1.
  EXPECT_EQ(c.server().ExitCode(), 0);
  // After exit even a well-formed request gets no answer.
  EXPECT_TRUE(c.SendBody("{\"jsonrpc\":\"2.0\",\"id\":9,\"method\":\"shutdown\"}").empty());
}

TEST(Lifecycle, ExitWithoutShutdownIsAFailure) {
  Conversation c;
  c.Initialize();
  c.Notify("exit", nullptr);
  EXPECT_TRUE(c.server().Exited());
  EXPECT_EQ(c.server().ExitCode(), 1);
}

TEST(Lifecycle, PrefersUtf8WhenTheClientOffersIt) {
  Conversation c;
  // The client names utf-16 first and still gets utf-8, so its order of preference does not decide
  // between the two.
  const Json result = c.Initialize({{"general", {{"positionEncodings", {"utf-16", "utf-8"}}}}});
  EXPECT_EQ(result["capabilities"]["positionEncoding"], "utf-8");
}

// The error carries the id of the message when one of a valid type can be read, as 3 or "x". It
// carries null when the body is no JSON, is not an object, or has an id of another type, such as
// [1].
struct BadInput {
  const char* name;
  std::string body;
  int code;
  Json id;  // the id the error must carry
};

TEST(BadInput, EachGetsItsErrorAndTheServerGoesOn) {
  // clang-format off
  const std::vector<BadInput> cases = {
      {"not JSON", "{\"jsonrpc\":\"2.0\",", kParseError, nullptr},
      {"bytes that are no UTF-8", "{\"a\":\"\xff\xfe\"}", kParseError, nullptr},
      {"an array", "[1,2]", kInvalidRequest, nullptr},
      {"a number", "42", kInvalidRequest, nullptr},
      {"neither method nor result", "{\"jsonrpc\":\"2.0\",\"id\":3}", kInvalidRequest, 3},
      {"method not a string", "{\"jsonrpc\":\"2.0\",\"id\":4,\"method\":7}", kInvalidRequest, 4},
      {"id of the wrong type", "{\"jsonrpc\":\"2.0\",\"id\":[1],\"method\":\"shutdown\"}", kInvalidRequest, nullptr},
      {"unknown method", "{\"jsonrpc\":\"2.0\",\"id\":\"x\",\"method\":\"textDocument/formatting\",\"params\":{}}",
       kMethodNotFound, "x"},
      {"document never opened",
       "{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":\"textDocument/hover\",\"params\":"
       "{\"textDocument\":{\"uri\":\"file:///none.bas\"},\"position\":{\"line\":0,\"character\":0}}}",
       kInvalidParams, 5},
      {"parameters not an object", "{\"jsonrpc\":\"2.0\",\"id\":6,\"method\":\"textDocument/definition\",\"params\":[]}",
       kInvalidParams, 6},
      {"position of the wrong type",
       "{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"textDocument/hover\",\"params\":"
       "{\"textDocument\":{\"uri\":\"file:///prog.bas\"},\"position\":{\"line\":-1,\"character\":\"a\"}}}",
       kInvalidParams, 7},
      {"rename without a new name",
       "{\"jsonrpc\":\"2.0\",\"id\":8,\"method\":\"textDocument/rename\",\"params\":"
       "{\"textDocument\":{\"uri\":\"file:///prog.bas\"},\"position\":{\"line\":0,\"character\":0}}}",
       kInvalidParams, 8},
  };
  // clang-format on
  Conversation c;
  // All cases share this one conversation, so each bad message meets the state the ones before it
  // left behind.
  c.Initialize();
  c.Open("LOOP: GOTO LOOP\n");
  // The case with an id of the wrong type asks for shutdown. It must be refused before the method
  // runs, or the cases after it and the definition request at the end would meet a server that is
  // shut down.
  for (const BadInput& bad : cases) {
    const std::vector<Json> sent = c.SendBody(bad.body);
    // Exactly one message may come back. The assertion ends the test otherwise, since the lines
    // below read sent[0].
    ASSERT_EQ(sent.size(), 1u) << bad.name;
    EXPECT_EQ(ErrorCode(sent[0]), bad.code) << bad.name << ": " << sent[0].dump();
    EXPECT_EQ(sent[0]["id"], bad.id) << bad.name;
    EXPECT_EQ(sent[0]["jsonrpc"], "2.0") << bad.name;
  }
  // After all of it the server still answers.
  EXPECT_TRUE(c.Result("textDocument/definition", Conversation::At(0, 12)).is_array());
}

TEST(BadInput, AFramingErrorIsAnsweredWithANullId) {
  Conversation c;
  // SendBody takes bodies that are already unframed, so the error is handed to the server
  // directly. There is no body to take an id from, hence the null. No initialize came before, so
  // this error is answered in that state too.
  c.server().HandleFramingError("header block without Content-Length; dropped");
  ASSERT_EQ(c.sent().size(), 1u);
  EXPECT_EQ(ErrorCode(c.sent()[0]), kInvalidRequest);
  EXPECT_TRUE(c.sent()[0]["id"].is_null());
}

TEST(BadInput, NotificationsOnUnopenedDocumentsAreLogged) {
  Conversation c;
  c.Initialize();
  for (const char* method : {"textDocument/didChange", "textDocument/didClose"}) {
    // Both methods get the same parameters; contentChanges matters to didChange. As a notification
    // cannot be answered with an error, the server reports the trouble in a log message, whose
    // type 1 is the protocol's number for an error.
    const std::vector<Json> sent = c.Notify(
        method, {{"textDocument", {{"uri", "file:///none.bas"}, {"version", 2}}}, {"contentChanges", Json::array()}});
    ASSERT_EQ(sent.size(), 1u) << method;
    EXPECT_EQ(sent[0]["method"], "window/logMessage") << method;
    EXPECT_EQ(sent[0]["params"]["type"], 1) << method;
  }
  // A notification the server does not know needs no answer; it is logged.
  const std::vector<Json> sent = c.Notify("workspace/didChangeWatchedFiles", Json::object());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "window/logMessage");
  // The protocol lets a receiver ignore notifications whose name starts with "$/", so this one is
  // not even logged.
  EXPECT_TRUE(c.Notify("$/cancelRequest", {{"id", 1}}).empty());
}

TEST(BadInput, AnAnswerToNothingAskedIsDropped) {
  Conversation c;
  c.Initialize();
  // The server has asked nothing under id 99. Answering a response with an error would be wrong in
  // JSON-RPC, so silence is expected.
  EXPECT_TRUE(c.SendBody("{\"jsonrpc\":\"2.0\",\"id\":99,\"result\":[]}").empty());
}

}  // namespace
}  // namespace velprep::lsp::testing

namespace velprep::lsp::testing {
namespace {

// Nested(2) is "[[]]". The depth must be at least 1 to give a JSON value.
std::string Nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A value nested 100,000 arrays deep (about 200 KB) wherever the server reads options:
// refused as a whole message, before anything walks it, and the server goes on.
TEST(BadInput, DeepNestingIsRefusedWhereverItStands) {
  const std::string deep = Nested(100000);
  struct Case {
    const char* name;
    bool initialized;  // the server initialized, and asking for its configuration
    std::string body;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"initializationOptions", false,
       "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\",\"params\":{\"capabilities\":{},"
       "\"initializationOptions\":{\"options\":" + deep + "}}}"},
      {"workspace/didChangeConfiguration", true,
       "{\"jsonrpc\":\"2.0\",\"method\":\"workspace/didChangeConfiguration\",\"params\":{\"settings\":{\"velprep\":"
       "{\"options\":" + deep + "}}}}"},
      {"a workspace/configuration answer", true, "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":[{\"options\":" + deep + "}]}"},
      {"the id", true, "{\"jsonrpc\":\"2.0\",\"id\":" + deep + ",\"method\":\"shutdown\"}"},
      {"just past the limit", true, "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"shutdown\",\"params\":" +
                                        Nested(kMaxNesting) + "}"},
  };
  // clang-format on
  for (const Case& t : cases) {
    // Each case gets its own server, as the cases need different states and one of them is itself
    // the initialize request.
    Conversation c;
    if (t.initialized) {
      // The client says here that it can answer workspace/configuration, which is what makes the
      // server ask for its settings once it is initialized.
      c.Result("initialize", {{"capabilities", {{"workspace", {{"configuration", true}}}}}});
      ASSERT_EQ(c.Notify("initialized", Json::object()).size(), 1u) << t.name;  // asks for the configuration
    }
    const std::vector<Json> sent = c.SendBody(t.body);
    ASSERT_EQ(sent.size(), 1u) << t.name;
    EXPECT_EQ(ErrorCode(sent[0]), kInvalidRequest) << t.name;
    // The id is null even where the body has a readable one, such as 1 or 2, because the message
    // is refused before its parts are used. For the same reason didChangeConfiguration, a
    // notification, gets an error here too.
    EXPECT_TRUE(sent[0]["id"].is_null()) << t.name;
    EXPECT_EQ(sent[0]["error"]["message"], "the message nests arrays and objects deeper than 64 levels; dropped")
        << t.name;
    // The server goes on: initialized now if it was not, and answering.
    if (!t.initialized) c.Initialize();
    // Two of the cases ask for shutdown, so an answer after them also shows that the refused
    // method did not run. Character 8 is the A behind GOTO.
    c.Open("A: GOTO A\n");
    EXPECT_TRUE(c.Result("textDocument/definition", Conversation::At(0, 8)).is_array()) << t.name;
  }
  // At the limit a message is read: options nested that deep are refused by their type.
  Conversation c;
  // Four levels stand around this value: the message, its params, initializationOptions and the
  // options array. With 64 allowed, the value itself may have 60. The case "just past the limit"
  // has the message object around 64 arrays, which makes 65.
  const Json options = Json::parse(Nested(kMaxNesting - 4));
  c.Result("initialize",
           {{"capabilities", Json::object()}, {"initializationOptions", {{"options", {"-N50", options}}}}});
  // Initialize succeeds in spite of the bad option. The notice about it is the first of the two
  // messages.
  ASSERT_EQ(c.sent().size(), 2u);
  EXPECT_EQ(c.sent()[0]["params"]["message"],
            "velprep-lsp: an option that is an array, not a string, is not one velprep takes; it is left out");
}

}  // namespace
}  // namespace velprep::lsp::testing
