// zorviLSP: the language server on standard input and output. The host
// frames messages and moves bytes; the Server answers them.
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "framing.h"
#include "server.h"
#include "standard_descriptors.h"
#include "write_all.h"

namespace {

const char kHelp[] =
    "usage: zorviLSP [--stdio]\n"
    "The language server of the ZORVI assembly language (Language Server Protocol 3.17)\n"
    "on standard input and output, for editors: diagnostics, hover, completion,\n"
    "definition, references, rename, symbols, semantic tokens, quick fixes,\n"
    "formatting and inlay hints. See man zorviLSP.\n"
    "\n"
    "  --stdio      the transport (the only one; accepted for clients that pass it)\n"
    "  -h, --help   this text\n"
    "  --version    the version\n"
    "\n"
    "exit status: 0 after shutdown and exit, 1 when the input ends or exit comes\n"
    "without shutdown, 2 for a wrong command line\n";

// Frames the whole message before writing, so header and content go out as one buffer. False means
// standard output took no more data, and main then ends with status 1.
bool send(const std::string& content) {
    const std::string framed = zorvi::lsp::frame(content);
    return zorvi::writeAll(STDOUT_FILENO, framed.data(), framed.size());
}

}  // namespace

int main(int argc, char** argv) {
    zorvi::ensureStandardDescriptors();
    // A client that has gone away ends the run through a failed write.
    std::signal(SIGPIPE, SIG_IGN);
    // Arguments are taken in order and the first that ends the run decides: `--stdio --version`
    // prints the version, while `--bad --help` ends with status 2.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("zorviLSP %s\n", ZORVI_VERSION);
            return 0;
        }
        if (arg != "--stdio") {
            std::fprintf(stderr, "zorviLSP: unknown option `%s`\n%s", arg.c_str(), kHelp);
            return 2;
        }
    }
    zorvi::lsp::MessageReader reader;
    zorvi::lsp::Server server;
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        // End of input (0) and a read error both end here with status 1, even after a shutdown,
        // because the exit notification has not come.
        if (n <= 0) return 1;
        reader.feed(std::string_view(chunk, static_cast<std::size_t>(n)));
        std::string message;
        // One read may bring several messages or part of one. Complete ones are answered before
        // the next read, which could block while a received request waits.
        for (;;) {
            const auto status = reader.next(message);
            if (status == zorvi::lsp::MessageReader::Status::kNeedMore) break;
            if (status == zorvi::lsp::MessageReader::Status::kError) {
                // The report goes to standard error because standard output carries the protocol;
                // the client gets an error with a null id.
                std::fprintf(stderr, "zorviLSP: skipped %s\n", message.c_str());
                if (!send(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"malformed message framing"}})"))
                    return 1;
                continue;
            }
            for (const std::string& reply : server.handle(message))
                if (!send(reply)) return 1;
            // Checked after each message, so what follows exit in the same chunk is not handled.
            if (server.exitRequested()) return server.exitStatus();
        }
    }
}
