#include "driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "help_text.h"
#include "cli_messages.h"
#include "preprocessor.h"
#include "diagnostics_output.h"
#include "run.h"
#include "zorvi/exit_status.h"
#include "write_all.h"

namespace zorvi::assembler {

namespace {

void printUsage(std::FILE* out) {
    std::fprintf(out,
                 "ERROR Debes incluir fichero.asm\n"
                 "Formato:  zorviEnsamblador fichero.asm \n"
                 "\t\t-pt Salida por pantalla\n"
                 "\t\t-pp Salida por pantalla preprocesador\n"
                 "\t\t-pb Salida por pantalla binario\n"
                 "\t\t-o nombre fichero binario\n");
}

// A count of at most 9 digits, or -1 for any other word.
long leerCuenta(const char* texto) {
    const std::size_t n = std::strlen(texto);
    if (n == 0 || n > 9 || std::strspn(texto, "0123456789") != n) return -1;
    return std::strtol(texto, nullptr, 10);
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
        } else if (std::strcmp(arg, "-w") == 0) {
            st.noWarnings = 1;
        } else if (std::strcmp(arg, "--werror") == 0) {
            st.warningsAsErrors = 1;
        } else if (std::strcmp(arg, "--json") == 0 && i + 1 < argc) {
            st.fileJson = argv[++i];
        } else if (std::strcmp(arg, "--max-errors") == 0 && i + 1 < argc) {
            st.maxErrors = leerCuenta(argv[++i]);
        }
    }
}

// A directory opens for reading on Linux but gives nothing to read.
std::FILE* abrirFuente(const char* nombre) {
    std::FILE* pf = std::fopen(nombre, "rb");
    if (pf == nullptr) return nullptr;
    struct stat info;
    if (::fstat(::fileno(pf), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(pf);
        return nullptr;
    }
    return pf;
}

void printAbriendo(std::FILE* out, const char* nombre) {
    std::fputs("ERROR abriendo fichero ", out);
    std::fputs(nombre, out);
    std::fputs("\n", out);
}

bool mismoFichero(const struct stat& a, const char* path) {
    struct stat b;
    return ::stat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Writing debug.asm or the image over the source would put the run's output
// in the place of the user's program.
// Returns the option that names the output, or nullptr.
const char* fuenteEsSalida(std::FILE* pf, const AssemblerState& st) {
    struct stat fuente;
    if (::fstat(::fileno(pf), &fuente) != 0) return nullptr;
    if (mismoFichero(fuente, kDebugAsm)) return kDebugAsm;
    if (mismoFichero(fuente, st.fileOut)) return "-o";
    if (st.fileJson != nullptr && mismoFichero(fuente, st.fileJson)) return "--json";
    return nullptr;
}

// Two names of one file: the same file where both exist, else the same words.
bool mismoNombre(const char* a, const char* b) {
    struct stat sa;
    if (::stat(a, &sa) == 0) return mismoFichero(sa, b);
    return std::strcmp(a, b) == 0;
}

// A failed preprocessor ends the run: what it printed up to `hasta`, the
// failure, and the driver's line.
int falloPreprocesador(const AssemblerState& st, std::size_t hasta, const char* causa, const char* nombre,
                       std::FILE* out) {
    std::fwrite(st.out.data(), 1, hasta, out);
    std::fputs(causa, out);
    if (nombre != nullptr) std::fputs(nombre, out);
    std::fputs("\n ERROR en preprocesador\n", out);
    return exit_status::kFailure;
}

// The mode that open(..., 0666) would give a new file.
mode_t modoNuevo() {
    const mode_t mascara = ::umask(0);
    ::umask(mascara);
    return static_cast<mode_t>(0666 & ~mascara);
}

}  // namespace

Lectura leerFuente(std::FILE* f, std::string& fuente, std::size_t limite) {
    char bloque[1 << 16];
    std::size_t n;
    while ((n = std::fread(bloque, 1, sizeof bloque, f)) > 0) {
        if (n > limite - fuente.size()) {
            fuente.append(bloque, limite - fuente.size());
            return Lectura::kDemasiado;
        }
        fuente.append(bloque, n);
    }
    if (std::ferror(f) == 0) return Lectura::kCompleta;
    return fuente.empty() ? Lectura::kSinLeer : Lectura::kCortada;
}

std::size_t piezasCompletas(std::string_view texto) {
    std::size_t pos = 0;
    while (pos < texto.size()) {
        const std::size_t resto = texto.size() - pos;
        const std::size_t tope = resto < kLineSize - 1 ? resto : kLineSize - 1;
        const void* fin = std::memchr(texto.data() + pos, '\n', tope);
        if (fin != nullptr) {
            pos = static_cast<std::size_t>(static_cast<const char*>(fin) - texto.data()) + 1;
        } else if (tope == kLineSize - 1) {
            pos += tope;
        } else {
            break;
        }
    }
    return pos;
}

Intermedio escribirIntermedio(const char* path, std::string_view texto) {
    // The new file goes beside `path` (rename works within one file system
    // only), under a hidden name of its own.
    std::string nuevo = path;
    const std::size_t barra = nuevo.rfind('/');
    nuevo.insert(barra == std::string::npos ? 0 : barra + 1, ".");
    nuevo += ".XXXXXX";
    const int fd = ::mkostemp(nuevo.data(), O_CLOEXEC);
    if (fd < 0) return Intermedio::kNoCreado;
    // mkostemp makes the file private; debug.asm gets the mode that
    // creating it directly would have given.
    if (::fchmod(fd, modoNuevo()) != 0) {
        ::close(fd);
        ::unlink(nuevo.c_str());
        return Intermedio::kNoCreado;
    }
    const bool escrito = writeAll(fd, texto.data(), texto.size());
    // Buffered data usually meets a full disk or quota only here.
    const bool cerrado = ::close(fd) == 0;
    if (!escrito || !cerrado) {
        ::unlink(nuevo.c_str());
        return Intermedio::kNoEscrito;
    }
    if (::rename(nuevo.c_str(), path) != 0) {
        ::unlink(nuevo.c_str());
        return Intermedio::kNoCreado;
    }
    return Intermedio::kEscrito;
}

int saveCodigo(AssemblerState& st, int flag) {
    // Names of any length: appended, not formatted.
    st.out += "Salvando codigo en fichero ";
    st.out += st.fileOut;
    st.out += "\n";
    std::FILE* f = std::fopen(st.fileOut, "wb");
    if (f == nullptr) {
        // The reason goes to standard error at once, ahead of the console.
        reportOpenFailure(stderr, "zorviEnsamblador", st.fileOut, errno);
        st.out += "ERROR abriendo fichero  ";
        st.out += st.fileOut;
        st.out += "\n";
        return -1;
    }
    bool fallo = false;
    auto printFallo = [&st]() {
        st.out += "ERROR escribiendo fichero ";
        st.out += st.fileOut;
        st.out += "\n";
    };
    for (int i = 0; i < kCodigoSize; ++i) {
        if (std::fputc(st.codigo[i], f) == EOF && !fallo) {
            fallo = true;
            printFallo();
        }
        if (flag == 1) emit(st, "%d,", st.codigo[i]);
    }
    // Buffered bytes usually meet a full disk only here.
    if (std::fclose(f) != 0 && !fallo) {
        fallo = true;
        printFallo();
    }
    return fallo ? -1 : 0;
}

int ensamblarFichero(AssemblerState& st, std::FILE* pf, std::FILE* out) {
    std::string fuente;
    const Lectura lectura = leerFuente(pf, fuente);
    if (lectura == Lectura::kSinLeer) {
        std::fclose(pf);
        printAbriendo(out, st.fileIn);
        reportUnreadable(stderr, "zorviEnsamblador", st.fileIn);
        return exit_status::kFailure;
    }
    if (const char* salida = fuenteEsSalida(pf, st)) {
        std::fclose(pf);
        std::fputs("ERROR fichero de entrada y salida iguales ", out);
        std::fputs(st.fileIn, out);
        std::fputs("\n", out);
        std::fflush(out);
        if (salida == kDebugAsm)
            std::fprintf(stderr, "zorviEnsamblador: %s: the source is debug.asm, which the run writes; copy it under "
                                 "another name to assemble it\n", st.fileIn);
        else
            std::fprintf(stderr, "zorviEnsamblador: %s: the source is also named by %s, which would write over it; "
                                 "nothing is written\n", st.fileIn, salida);
        return exit_status::kFailure;
    }
    if (st.fileJson != nullptr && (mismoNombre(st.fileJson, kDebugAsm) || mismoNombre(st.fileJson, st.fileOut))) {
        // The JSON file and another output would replace each other.
        std::fclose(pf);
        std::fprintf(stderr, "zorviEnsamblador: --json %s: that is the name of %s, which the run writes; nothing is "
                             "written\n", st.fileJson, mismoNombre(st.fileJson, kDebugAsm) ? "debug.asm" : "the image");
        return exit_status::kFailure;
    }
    std::fclose(pf);

    if (lectura == Lectura::kDemasiado)
        std::fprintf(stderr, "zorviEnsamblador: %s: larger than %zu MiB; not read further\n", st.fileIn,
                     kMaxFuente >> 20);
    if (lectura == Lectura::kCortada || lectura == Lectura::kDemasiado) {
        // A source that stops reading half way (or never ends) is refused
        // like one that cannot be opened, after the lines that did arrive;
        // debug.asm would be incomplete and is not written.
        fuente.resize(piezasCompletas(fuente));
        ensamblar(st, fuente);
        return falloPreprocesador(st, st.finPreprocesador, "ERROR abriendo fichero ", st.fileIn, out);
    }

    // The run keeps its reading of the source for the diagnostics.
    Reading reading;
    st.lectura = &reading;
    const int estado = ensamblar(st, fuente);
    switch (escribirIntermedio(kDebugAsm, st.pfasm)) {
        case Intermedio::kNoCreado:
            // Reported where creating the file comes in the run: before the
            // preprocessor's first line.
            return falloPreprocesador(st, std::strlen(kCabeceraPreprocesador), "ERROR creando fichero debug.asm ",
                                      nullptr, out);
        case Intermedio::kNoEscrito:
            return falloPreprocesador(st, st.finPreprocesador, "ERROR escribiendo fichero debug.asm", nullptr, out);
        case Intermedio::kEscrito:
            break;
    }

    // The files are written before the console: a console that is slow,
    // full or gone cannot cost them.
    const int guardado = saveCodigo(st, st.tipeBin);
    const Informe informe = prepararInforme(st, fuente);
    st.out += "\n";
    std::fwrite(st.out.data(), 1, st.out.size(), out);
    const int final = imprimirInforme(st, fuente, informe, estado, out);
    if (guardado == -1) return exit_status::kFailure;
    return final;
}

int runAssembler(AssemblerState& st, int argc, const char* const* argv, std::FILE* out) {
    // Only the first word is looked at: a later "--help" is an ignored word,
    // and a source really called so is reached as "./--help".
    if (argc >= 2 && argv[1] != nullptr && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kHelpText, out);
        return exit_status::kOk;
    }
    if (argc >= 2 && argv[1] != nullptr && std::strcmp(argv[1], "--version") == 0) {
        std::fprintf(out, "zorviEnsamblador %s\n", ZORVI_VERSION);
        return exit_status::kOk;
    }
    std::fprintf(out, "\nEnsamblador zorvi V3_4\n=======================\n");
    if (argc < 2 || argv[1] == nullptr) {
        printUsage(out);
        return exit_status::kFailure;
    }
    leerOpciones(st, argc, argv);
    st.fileIn = argv[1];
    st.erroresOpciones = avisarOpciones(st, argc, argv);

    std::FILE* pf = abrirFuente(st.fileIn);
    if (pf == nullptr) {
        printAbriendo(out, st.fileIn);
        reportUnreadable(stderr, "zorviEnsamblador", st.fileIn);
        return exit_status::kFailure;
    }
    return ensamblarFichero(st, pf, out);
}

}  // namespace zorvi::assembler
