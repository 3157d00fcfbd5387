#include "driver.h"

#include <sys/stat.h>

#include <cstring>

#include "help_text.h"
#include "parser.h"
#include "preprocessor.h"
#include "symbol_table.h"

namespace zorvi {

namespace {

void printUsage(FILE* out) {
    std::fprintf(out,
                 "ERROR Debes incluir fichero.asm\n"
                 "Formato:  zorviEnsamblador fichero.asm \n"
                 "\t\t-pt Salida por pantalla\n"
                 "\t\t-pp Salida por pantalla preprocesador\n"
                 "\t\t-pb Salida por pantalla binario\n"
                 "\t\t-o nombre fichero binario\n");
}

void leerOpciones(AssemblerState& st, int argc, const char* const* argv) {
    // The source name is scanned too: a source called "-pt" also lists.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "-pt") == 0) {
            st.tipePrint = 1;
        } else if (std::strcmp(arg, "-pp") == 0) {
            st.tipePrepo = 1;
        } else if (std::strcmp(arg, "-pb") == 0) {
            st.tipeBin = 1;
        } else if (std::strcmp(arg, "-o") == 0 && i + 1 < argc) {
            st.fileOut = argv[++i];
        }
    }
}

// Opens the source into pf. A directory opens for reading on Linux but
// gives nothing to read, so it is refused here, as is a source whose very
// first read fails.
bool abrirFuente(AssemblerState& st) {
    st.pf = std::fopen(st.fileIn, "rb");
    if (st.pf == nullptr) return false;
    struct stat info;
    bool bien = ::fstat(::fileno(st.pf), &info) == 0 && !S_ISDIR(info.st_mode);
    if (bien) {
        const int c = std::fgetc(st.pf);
        if (c == EOF)
            bien = std::ferror(st.pf) == 0;
        else
            bien = std::ungetc(c, st.pf) != EOF;
    }
    if (!bien) {
        std::fclose(st.pf);
        st.pf = nullptr;
    }
    return bien;
}

bool mismoFichero(const struct stat& a, const char* path) {
    struct stat b;
    return ::stat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Writing debug.asm (which the preprocessor empties first) or the image over
// the source would destroy it before it has been read.
bool fuenteEsSalida(const AssemblerState& st) {
    struct stat fuente;
    if (::fstat(::fileno(st.pf), &fuente) != 0) return false;
    return mismoFichero(fuente, st.debugPath) || mismoFichero(fuente, st.fileOut);
}

}  // namespace

int saveCodigo(AssemblerState& st, int flag) {
    std::fprintf(st.out, "Salvando codigo en fichero %s\n", st.fileOut);
    FILE* f = std::fopen(st.fileOut, "wb");
    if (f == nullptr) {
        std::fprintf(st.out, "ERROR abriendo fichero  %s\n", st.fileOut);
        return -1;
    }
    bool fallo = false;
    for (int i = 0; i < kCodigoSize; ++i) {
        if (std::fputc(st.codigo[i], f) == EOF && !fallo) {
            fallo = true;
            std::fprintf(st.out, "ERROR escribiendo fichero %s\n", st.fileOut);
        }
        if (flag == 1) std::fprintf(st.out, "%d,", st.codigo[i]);
    }
    // Buffered bytes usually meet a full disk only here.
    if (std::fclose(f) != 0 && !fallo) {
        fallo = true;
        std::fprintf(st.out, "ERROR escribiendo fichero %s\n", st.fileOut);
    }
    return fallo ? -1 : 0;
}

int runAssembler(AssemblerState& st, int argc, const char* const* argv) {
    // Only the first word is looked at: a later "--help" is an ignored word,
    // and a source really called so is reached as "./--help".
    if (argc >= 2 && argv[1] != nullptr && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(assembler::kHelpText, st.out);
        return kExitOk;
    }
    if (argc >= 2 && argv[1] != nullptr && std::strcmp(argv[1], "--version") == 0) {
        std::fprintf(st.out, "zorviEnsamblador %s\n", ZORVI_VERSION);
        return kExitOk;
    }
    std::fprintf(st.out, "\nEnsamblador zorvi V3_4\n=======================\n");
    if (argc < 2 || argv[1] == nullptr) {
        printUsage(st.out);
        return kExitFileError;
    }
    leerOpciones(st, argc, argv);
    st.fileIn = argv[1];

    if (!abrirFuente(st)) {
        std::fprintf(st.out, "ERROR abriendo fichero %s\n", st.fileIn);
        return kExitFileError;
    }
    if (fuenteEsSalida(st)) {
        std::fclose(st.pf);
        st.pf = nullptr;
        std::fprintf(st.out, "ERROR fichero de entrada y salida iguales %s\n", st.fileIn);
        return kExitFileError;
    }
    if (preprocesador(st, st.tipePrepo) == -1) {
        std::fprintf(st.out, " ERROR en preprocesador\n");
        return kExitFileError;
    }
    std::fclose(st.pf);
    st.pf = std::fopen(st.debugPath, "r");
    if (st.pf == nullptr) {
        std::fprintf(st.out, "ERROR abriendo fichero debug.asm \n");
        return kExitFileError;
    }

    // The first pass rebuilds the table from the intermediate file, with the
    // labels in line order among the variables.
    st.nvariables = 0;
    bool fallo = false;
    if (parser(st, 0) == -1) {
        printError(st);
        fallo = true;
    } else {
        std::rewind(st.pf);
        if (parser(st, st.tipePrint == 1 ? 1 : 2) == -1) {
            printError(st);
            fallo = true;
        }
    }
    std::fclose(st.pf);
    st.pf = nullptr;

    printVariables(st);
    const int guardado = saveCodigo(st, st.tipeBin);
    std::fprintf(st.out, "\n");
    if (guardado == -1) return kExitFileError;
    return fallo ? kExitAssemblyError : kExitOk;
}

}  // namespace zorvi
