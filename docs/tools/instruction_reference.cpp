// Writes the instruction table of docs/instruction-set.md from the
// instruction set in common/: codes, sizes, source forms, trace texts and
// operand kinds, with the effect and flag columns of common/instruction_docs.
//
//   zorvi_instruction_reference                 print the table
//   zorvi_instruction_reference --check FILE    exit 1 if FILE's table differs
//   zorvi_instruction_reference --update FILE   rewrite FILE's table
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "instruction_docs.h"
#include "instruction_set.h"

namespace {

const char kBegin[] = "<!-- BEGIN generated instruction table: zorvi_instruction_reference --update -->\n";
const char kEnd[] = "<!-- END generated instruction table -->\n";

// Spaces that a reader would miss, trailing ones and the second of two in
// a row, are shown as "␣".
std::string markSpaces(const std::string& text) {
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool trailing = text.find_first_not_of(' ', i) == std::string::npos;
        const bool doubled = i + 1 < text.size() && text[i + 1] == ' ';
        const bool second = i > 0 && text[i - 1] == ' ';
        if (text[i] == ' ' && (trailing || doubled || second))
            shown += "␣";
        else
            shown += text[i];
    }
    return shown;
}

std::string table() {
    std::ostringstream os;
    os << kBegin;
    os << "| Code | Bytes | Source form | Trace text | Operand | Effect | Flags |\n";
    os << "|---:|:---:|---|---|---|---|---|\n";
    for (const zorvi::InstructionRow& row : zorvi::kInstructionRows) {
        const zorvi::InstructionEffect d = zorvi::describeInstruction(row.code);
        const std::string trace = zorvi::traceTextShowing(row, "n");
        os << "| " << int{row.code} << " | " << int{zorvi::codeInfo(row.code).size} << " | `" << row.sourceTemplate
           << "` | " << (trace.empty() ? "(none)" : "`" + markSpaces(trace) + "`") << " | " << zorvi::operandKindText(row.operand)
           << " | " << d.effect << " | " << (d.flags.empty() ? "—" : d.flags) << " |\n";
    }
    os << kEnd;
    return os.str();
}

bool readText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream os;
    os << in.rdbuf();
    text = os.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string generated = table();
    if (argc == 1) {
        std::cout << generated;
        return 0;
    }
    if (argc != 3 || (std::strcmp(argv[1], "--check") != 0 && std::strcmp(argv[1], "--update") != 0)) {
        std::cerr << "usage: " << argv[0] << " [--check FILE | --update FILE]\n";
        return 2;
    }
    const std::string path = argv[2];
    std::string text;
    if (!readText(path, text)) {
        std::cerr << path << ": cannot be read\n";
        return 2;
    }
    const std::size_t begin = text.find(kBegin);
    const std::size_t end = begin == std::string::npos ? begin : text.find(kEnd, begin);
    if (end == std::string::npos) {
        std::cerr << path << ": no generated instruction table markers\n";
        return 2;
    }
    const std::string current = text.substr(begin, end + std::strlen(kEnd) - begin);
    if (std::strcmp(argv[1], "--check") == 0) {
        if (current == generated) return 0;
        std::cerr << path << ": the instruction table differs from the generated one;"
                  << " run the instruction_reference target (or " << argv[0] << " --update " << path << ")\n";
        return 1;
    }
    text.replace(begin, current.size(), generated);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return out.good() ? 0 : 2;
}
