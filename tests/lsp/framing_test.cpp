// The base protocol's framing, byte by byte and under hostile headers, and
// the protocol layer's answers to broken messages.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "framing.h"
#include "server.h"

namespace {

using zorvi::lsp::MessageReader;
using Status = MessageReader::Status;

// Takes from the reader all it can give now and stops at kNeedMore; a part of a message stays in
// the reader for the next call.
std::vector<std::string> drain(MessageReader& reader, std::vector<std::string>* errors = nullptr) {
    std::vector<std::string> messages;
    std::string out;
    for (Status s; (s = reader.next(out)) != Status::kNeedMore;) {
        // `out` holds the content of a message or, for any other status, the text of the report.
        // Without an `errors` list the reports are dropped, so a test that cares must pass one.
        if (s == Status::kMessage) messages.push_back(out);
        else if (errors) errors->push_back(out);
    }
    return messages;
}

TEST(Framing, MessagesArriveInAnyPieces) {
    // The middle message is framed by hand: a header name in small letters, two blanks before the
    // number and a second header. The last one has no content, and must come out as an empty
    // message and not as a wait for more.
    const std::string stream = zorvi::lsp::frame("{\"a\":1}") + "content-length:  3\r\nContent-Type: x\r\n\r\n[2]" +
                               zorvi::lsp::frame("");
    MessageReader reader;
    std::vector<std::string> got;
    for (char c : stream) {
        // The view points at the loop's own variable, which is gone on the next turn, so the
        // reader has to keep a copy of the byte. One byte at a time puts a break at every place of
        // the stream.
        reader.feed(std::string_view(&c, 1));
        for (const std::string& m : drain(reader)) got.push_back(m);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"{\"a\":1}", "[2]", ""}));
}

TEST(Framing, HostileHeadersAreReportedAndSkipped) {
    struct Case {
        std::string bytes;
        std::string error;  // a piece of the report
    };
    // The third length is all digits but fits no 64-bit number, and is reported like the one with
    // a letter. The last case has no line end at all, so only the limit on a header's length can
    // end it.
    const std::vector<Case> cases = {
        {"Content-Length: 12x\r\n\r\n", "no number"},
        {"Content-Type: a\r\n\r\n", "without Content-Length"},
        {"Content-Length: 99999999999999999999999\r\n\r\n", "no number"},
        {std::string(5000, 'h'), "longer than 4096"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        MessageReader reader;
        reader.feed(c.bytes);
        // The good message is there before the first read, so the reader must find where the
        // broken part ends. One report for each case is expected, not one for each bad byte.
        reader.feed(zorvi::lsp::frame("{}"));
        std::vector<std::string> errors;
        const auto messages = drain(reader, &errors);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        EXPECT_EQ(messages, std::vector<std::string>{"{}"}) << "reading goes on after the broken part";
    }
}

TEST(Framing, AnOverlongMessageIsDroppedUnheld) {
    MessageReader reader;
    const std::size_t length = MessageReader::kMaxContent + 10;
    reader.feed("Content-Length: " + std::to_string(length) + "\r\n\r\n");
    std::vector<std::string> errors;
    // The report comes from the header alone, before any content has been sent.
    EXPECT_TRUE(drain(reader, &errors).empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("at most"), std::string::npos);
    // Fed in chunks, the content goes by; the next message is read.
    const std::string chunk(1u << 20, 'x');
    std::size_t sent = 0;
    // Whole chunks go out while they fit, and the rest is made up below, so the content is exactly
    // `length` bytes. One more or fewer, and the reader would look for the next header in the
    // wrong place.
    for (; sent + chunk.size() <= length; sent += chunk.size()) reader.feed(chunk);
    reader.feed(std::string(length - sent, 'y') + zorvi::lsp::frame("{}"));
    EXPECT_EQ(drain(reader), std::vector<std::string>{"{}"});
}

// All cases go to one server, and their order counts: the same kind of hover request is refused
// with -32002 before initialize, with -32602 for its empty params after it, and with -32600 once
// shutdown has been answered.
TEST(Protocol, ABrokenMessageGetsAnErrorAndTheServerGoesOn) {
    zorvi::lsp::Server server;
    struct Case {
        std::string message;
        int code;
    };
    // Text that is no JSON gives -32700, JSON that is no valid request -32600, an unknown method
    // -32601 and bad parameters -32602. A code of 0 stands for a reply with a result.
    const std::vector<Case> cases = {
        {"{", -32700},
        {"\xff", -32700},
        {"[1,2]", -32600},
        {"{\"jsonrpc\":\"2.0\",\"id\":{},\"method\":\"x\"}", -32600},
        {"{\"jsonrpc\":\"2.0\",\"id\":1}", -32600},
        {"{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"textDocument/hover\",\"params\":{}}", -32002},
        {"{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"initialize\",\"params\":null}", 0},
        {"{\"jsonrpc\":\"2.0\",\"id\":4,\"method\":\"textDocument/hover\",\"params\":{}}", -32602},
        {"{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":\"textDocument/hover\",\"params\":{\"textDocument\":{\"uri\":\"u\"},"
         "\"position\":{\"line\":-1,\"character\":0}}}", -32602},
        {"{\"jsonrpc\":\"2.0\",\"id\":6,\"method\":\"textDocument/hover\",\"params\":{\"textDocument\":{\"uri\":\"u\"},"
         "\"position\":{\"line\":0,\"character\":0}}}", -32602},  // not open
        {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"nonsense/method\",\"params\":{}}", -32601},
        {"{\"jsonrpc\":\"2.0\",\"id\":8,\"method\":\"shutdown\"}", 0},
        {"{\"jsonrpc\":\"2.0\",\"id\":9,\"method\":\"textDocument/hover\",\"params\":{}}", -32600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const auto replies = server.handle(c.message);
        ASSERT_EQ(replies.size(), 1u);
        const nlohmann::json reply = nlohmann::json::parse(replies[0]);
        if (c.code == 0) {
            EXPECT_TRUE(reply.contains("result"));
        } else {
            EXPECT_EQ(reply["error"]["code"], c.code) << replies[0];
        }
    }
    // Shutdown alone does not ask the process to end; the exit notification does. It has no id and
    // gets no reply, and the status is 0 because shutdown came first.
    EXPECT_FALSE(server.exitRequested());
    EXPECT_TRUE(server.handle("{\"jsonrpc\":\"2.0\",\"method\":\"exit\"}").empty());
    EXPECT_TRUE(server.exitRequested());
    EXPECT_EQ(server.exitStatus(), 0);
}

TEST(Protocol, NotificationsGetNoErrorResponse) {
    zorvi::lsp::Server server;
    server.handle(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})");
    // The last message is a response, with an id but no method; it must not be taken for a request
    // and answered.
    for (const char* m : {R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{}})",
                          R"({"jsonrpc":"2.0","method":"unknown/notification"})",
                          R"({"jsonrpc":"2.0","method":"$/progress","params":{}})",
                          R"({"jsonrpc":"2.0","id":5,"result":null})"})
        EXPECT_TRUE(server.handle(m).empty()) << m;
}

TEST(Protocol, DiagnosticsPublishedAreBounded) {
    zorvi::lsp::Server server;
    server.handle(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})");
    std::string text;
    // One mistake on each line, so a diagnostic's index is also its line.
    for (int i = 0; i < 1200; ++i) text += "\tmovv r9\n";
    const nlohmann::json open = {{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
                                 {"params", {{"textDocument", {{"uri", "u"}, {"version", 1}, {"text", text}}}}}};
    const auto replies = server.handle(open.dump());
    ASSERT_EQ(replies.size(), 1u);
    // The list is copied, because the parsed reply is a temporary that ends with this statement; a
    // reference into it would dangle.
    const auto list = nlohmann::json::parse(replies[0])["params"]["diagnostics"];
    ASSERT_EQ(list.size(), 1001u);
    EXPECT_EQ(list[999]["range"]["start"]["line"], 999);
    EXPECT_EQ(list[1000]["severity"], 3);
    EXPECT_EQ(list[1000]["message"], "200 more diagnostics not shown");
    EXPECT_EQ(list[1000]["range"]["start"]["line"], 1000);
}

TEST(Protocol, LanguageFactsComeFromTheTable) {
    const auto facts = nlohmann::json::parse(zorvi::lsp::languageFactsJson());
    std::size_t forms = 0;
    // The forms are summed over all mnemonics, so a row added to the table or lost from it changes
    // this count.
    for (const auto& m : facts["mnemonics"]) forms += m["forms"].size();
    EXPECT_EQ(forms, 168u);
    EXPECT_EQ(facts["comment"], "/");
    EXPECT_EQ(facts["registers"][0], "R0");
    EXPECT_EQ(facts["directives"][0], "END");
    // The checks go by position, so they also hold the order of the table: MOV comes first, and
    // its second form is the one that copies R0 to R1.
    const auto& mov = facts["mnemonics"][0];
    EXPECT_EQ(mov["name"], "MOV");
    EXPECT_EQ(mov["forms"][1]["effect"], "R1 := R0");
}

}  // namespace
