#include "driver.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "cli_messages.h"
#include "help_text.h"
#include "walk.h"

namespace zorvi::disassembler {

namespace {

// What tralvo reads from its command line, for the warning about a word
// that is none of them.
constexpr OptionSpec kOptions[] = {{"-pt", false}, {"-o", true}, {"--help", false}, {"-h", false}, {"--version", false}};

void printUsage(std::FILE* out) {
    std::fputs("ERROR Debes incluir fichero.bin\n"
               "Formato:  tralvo fichero.bin \n"
               "\t\t-pt Salida por pantalla\n"
               "\t\t-o nombre fichero asm\n",
               out);
}

// Writing the listing over its own image would destroy the input before
// the second pass has read a byte of it; stat follows links, so another name
// for the same file is caught too.
bool listingIsImage(const DisassemblerState& st) {
    struct stat listing;
    if (::stat(st.fileOut, &listing) != 0) return false;
    return listing.st_dev == st.imageDevice && listing.st_ino == st.imageInode;
}

}  // namespace

void readOptions(DisassemblerState& st, int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-pt") == 0) st.tipePrint = 1;
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            st.fileOut = argv[i + 1];
            ++i;
        }
    }
}

int loadCodigo(DisassemblerState& st, const char* name) {
    std::fprintf(st.out, "Cargando fichero %s \n", name);
    std::FILE* image = std::fopen(name, "rb");
    struct stat info;
    bool ok = image != nullptr && ::fstat(::fileno(image), &info) == 0 && !S_ISDIR(info.st_mode);
    unsigned char bytes[kImageSize];
    if (ok) {
        // The end of a short file reads as the byte 255, a code in neither
        // table, so the walk stops where the file's bytes run out.
        for (int i = 0; i < kImageSize; ++i) bytes[i] = static_cast<unsigned char>(std::fgetc(image));
        ok = std::ferror(image) == 0;
    }
    if (image != nullptr) std::fclose(image);
    if (!ok) {
        std::fprintf(st.out, "ERROR abriendo fichero  %s \n", name);
        reportUnreadable(stderr, "tralvo", name);
        return -1;
    }
    std::memcpy(st.codigo, bytes, sizeof bytes);
    st.imageDevice = info.st_dev;
    st.imageInode = info.st_ino;
    return 0;
}

int runDisassembler(DisassemblerState& st, int argc, const char* const* argv) {
    // Only the first word is looked at: a later "--help" is an ignored word,
    // and an image really called so is reached as "./--help".
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kHelpText, st.out);
        return exit_status::kOk;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fprintf(st.out, "tralvo %s\n", ZORVI_VERSION);
        return exit_status::kOk;
    }
    std::fputs("\nDesamblador zorvi V3_5\n=======================\n", st.out);
    if (argc < 2) {
        printUsage(st.out);
        return exit_status::kFailure;
    }
    readOptions(st, argc, argv);
    warnUnknownOptions(stderr, "tralvo", argc, argv, 2, kOptions, sizeof kOptions / sizeof kOptions[0]);

    int status = exit_status::kOk;
    if (loadCodigo(st, argv[1]) != 0) {
        status = exit_status::kFailure;
    } else if (listingIsImage(st)) {
        std::fprintf(st.out, "ERROR fichero de entrada y salida iguales %s\n", argv[1]);
        status = exit_status::kFailure;
    } else {
        desensamblar(st, 0);
        const int pass1 = desensamblar(st, 1);
        if (pass1 == kPassStopped) {
            // A stopped walk keeps the listing open to here, with what it had
            // written before the unknown code.
            closeListing(st);
            if (st.listingFailed) {
                std::fprintf(st.out, "ERROR escribiendo fichero %s\n", st.fileOut);
                status = exit_status::kFailure;
            } else {
                status = exit_status::kUnknownCode;
            }
        } else if (pass1 == kPassFileFailed) {
            status = exit_status::kFailure;
        }
    }
    std::fputs("\n", st.out);
    return status;
}

}  // namespace zorvi::disassembler
