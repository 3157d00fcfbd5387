// Transcripts of zorviLSP sessions: each file of transcripts/ holds what a
// client sends and what the server must send back, in order, and the exit
// status. Lines:
//   # ...        a comment
//   --> JSON     a message the client sends (framed with its Content-Length)
//   ==> "TEXT"   bytes sent as they are (a JSON string), for broken framing
//   <-- JSON     a message the server sends; compared as JSON values
//   exit N       the exit status, after the input ends
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

using nlohmann::json;

struct Transcript {
    std::string input;
    std::vector<json> expected;
    int status = -1;
};

Transcript readTranscript(const std::string& path) {
    std::ifstream in(path);
    Transcript t;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        const std::string body = line.size() > 4 ? line.substr(4) : "";
        if (line.rfind("--> ", 0) == 0) {
            const std::string content = json::parse(body).dump();
            t.input += "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" + content;
        } else if (line.rfind("==> ", 0) == 0) {
            t.input += json::parse(body).get<std::string>();
        } else if (line.rfind("<-- ", 0) == 0) {
            t.expected.push_back(json::parse(body));
        } else if (line.rfind("exit ", 0) == 0) {
            t.status = std::stoi(line.substr(5));
        } else {
            ADD_FAILURE() << path << ":" << number << ": a line of no known kind";
        }
    }
    return t;
}

// The messages of the server's output; a broken frame fails the test.
std::vector<json> messagesOf(const std::string& out) {
    std::vector<json> messages;
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = out.find("\r\n\r\n", at);
        if (end == std::string::npos || out.compare(at, 16, "Content-Length: ") != 0) {
            ADD_FAILURE() << "a broken frame at byte " << at;
            break;
        }
        const std::size_t length = std::stoul(out.substr(at + 16, end - at - 16));
        messages.push_back(json::parse(out.substr(end + 4, length)));
        at = end + 4 + length;
    }
    return messages;
}

std::vector<std::string> transcriptFiles() {
    std::vector<std::string> files;
    if (DIR* dir = opendir(ZORVI_TRANSCRIPT_DIR)) {
        while (const dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".test") == 0) files.push_back(name);
        }
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}

class TranscriptTest : public ::testing::TestWithParam<std::string> {};

TEST_P(TranscriptTest, ServerAnswersAsWritten) {
    const Transcript t = readTranscript(std::string(ZORVI_TRANSCRIPT_DIR) + "/" + GetParam());
    ASSERT_FALSE(t.expected.empty());
    testsupport::RunOptions options;
    options.input = t.input;
    const testsupport::RunResult r = testsupport::runProgram(ZORVI_LSP_BIN, {}, options);
    const std::vector<json> got = messagesOf(r.out);
    for (std::size_t i = 0; i < std::max(got.size(), t.expected.size()); ++i) {
        SCOPED_TRACE("message " + std::to_string(i + 1));
        ASSERT_LT(i, got.size()) << "missing: " << t.expected[i].dump();
        ASSERT_LT(i, t.expected.size()) << "more than expected: " << got[i].dump();
        EXPECT_EQ(got[i], t.expected[i]) << "got:      " << got[i].dump() << "\nexpected: " << t.expected[i].dump();
    }
    EXPECT_EQ(r.status, t.status) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Transcripts, TranscriptTest, ::testing::ValuesIn(transcriptFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(0, info.param.size() - 5);
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
