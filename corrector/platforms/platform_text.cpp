#include "platform_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platforms.h"
#include "report.h"

namespace zorvi::corrector::platforms {

bool shownToStudents(Visibility visibility) { return visibility == Visibility::kVisible; }

std::string displayText(const std::string& text) {
    std::string out;
    for (const char ch : validUtf8(text)) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && ch != '\n' && ch != '\t') || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out;
}

double roundedPoints(double points) { return std::round(points * 1e6) / 1e6; }

namespace {

std::string byteList(const std::vector<std::uint8_t>& bytes) {
    std::string text = "[";
    for (std::size_t i = 0; i < bytes.size(); ++i) text += (i ? ", " : "") + std::to_string(bytes[i]);
    return text + "]";
}

void addPart(std::string& text, const std::string& part) {
    if (part.empty()) return;
    text += (text.empty() ? "" : "; ") + part;
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isImage(const std::string& name) { return name.size() > 4 && name.compare(name.size() - 4, 4, ".bin") == 0; }

// "name.bin" for "dir/name.asm"; a .bin submission is its own image.
std::string imageName(const std::string& submission) {
    const std::string base = baseName(submission);
    if (isImage(base)) return base;
    const std::size_t dot = base.rfind('.');
    return (dot == std::string::npos || dot == 0 ? base : base.substr(0, dot)) + ".bin";
}

}  // namespace

std::vector<std::string> failureLines(const SubmissionResult& submission, const CaseResult& c) {
    std::vector<std::string> lines;
    if (!submission.graded || !c.ran) {
        lines.push_back("not run: " +
                        (submission.diagnostics.empty() ? std::string("not graded") : submission.diagnostics.front()));
        return lines;
    }
    for (const Failure& f : c.failures) lines.push_back(f.what + ": expected " + f.expected + ", came " + f.came);
    return lines;
}

std::string startText(const CaseResult& c) {
    const Presets& p = c.start;
    std::string registers;
    for (int r = 0; r < 4; ++r)
        if (p.registers[r]) registers += (registers.empty() ? "" : ", ") + ("R" + std::to_string(r)) + " = " +
                                         std::to_string(*p.registers[r]);
    if (p.sp) registers += (registers.empty() ? "" : ", ") + std::string("SP = ") + std::to_string(*p.sp);
    std::string flags;
    static const char* const kFlagNames[3] = {"S", "Z", "C"};
    for (int f = 0; f < 3; ++f)
        if (p.flags[f]) flags += (flags.empty() ? "" : ", ") + std::string(kFlagNames[f]) + " = " + std::to_string(*p.flags[f]);
    std::string ports, inputs, memory;
    for (int q = 0; q < kPortCount; ++q) {
        if (p.ports[q]) ports += (ports.empty() ? "" : ", ") + std::to_string(q) + " = " + std::to_string(*p.ports[q]);
        if (!p.inputs[q].empty())
            inputs += (inputs.empty() ? "" : ", ") + std::to_string(q) + " = " + byteList(p.inputs[q]);
    }
    for (const MemoryBlock& b : p.memory)
        memory += (memory.empty() ? "" : ", ") + std::to_string(b.address) + " = " + byteList(b.bytes);
    std::string text;
    addPart(text, registers.empty() ? "" : "registers " + registers);
    addPart(text, flags.empty() ? "" : "flags " + flags);
    addPart(text, ports.empty() ? "" : "ports " + ports);
    addPart(text, memory.empty() ? "" : "memory " + memory);
    addPart(text, inputs.empty() ? "" : "inputs " + inputs);
    if (c.seed) addPart(text, "random start, seed " + std::to_string(*c.seed));
    return text;
}

std::vector<std::string> reproduceLines(const SubmissionResult& submission, const CaseResult& c) {
    if (c.reproduce.empty()) return {};
    const std::string image = imageName(submission.name);
    std::vector<std::string> lines;
    if (!isImage(submission.name)) {
        // The assembly's words, quoted for the shell as zorvi's are.
        CaseResult assembly;
        assembly.reproduce = {"-o", image};
        lines.push_back(displayText("zorviEnsamblador" +
                                    reproduceCommand(assembly, baseName(submission.name)).substr(std::strlen("zorvi"))));
    }
    lines.push_back(displayText(reproduceCommand(c, image)));
    return lines;
}

std::string markdownCode(const std::vector<std::string>& lines) {
    std::size_t longest = 0;
    for (const std::string& line : lines) {
        std::size_t run = 0;
        for (const char ch : line) {
            run = ch == '`' ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    const std::string fence(std::max<std::size_t>(3, longest + 1), '`');
    std::string text = fence + "\n";
    for (const std::string& line : lines) text += line + "\n";
    return text + fence + "\n";
}

std::string caseMarkdown(const SubmissionResult& submission, const CaseResult& c) {
    std::string text;
    if (!c.description.empty()) text += displayText(c.description) + "\n\n";
    if (c.passed) return text;
    const std::vector<std::string> failures = failureLines(submission, c);
    for (const std::string& line : failures) text += "- " + displayText(line) + "\n";
    if (!submission.graded || !c.ran) return text;
    if (!c.feedback.empty()) text += "\n" + displayText(c.feedback) + "\n";
    const std::string start = startText(c);
    if (!start.empty()) text += "\nStarted from: " + start + "\n";
    const std::vector<std::string> again = reproduceLines(submission, c);
    if (!again.empty()) text += "\nTo repeat the run:\n\n" + markdownCode(again);
    return text;
}

std::vector<std::string> caseTextLines(const SubmissionResult& submission, const CaseResult& c) {
    std::vector<std::string> lines;
    if (!c.description.empty()) lines.push_back(displayText(c.description));
    if (c.passed) return lines;
    for (const std::string& line : failureLines(submission, c)) lines.push_back(displayText(line));
    if (!submission.graded || !c.ran) return lines;
    if (!c.feedback.empty()) lines.push_back(displayText(c.feedback));
    const std::string start = startText(c);
    if (!start.empty()) lines.push_back("started from: " + start);
    const std::vector<std::string> again = reproduceLines(submission, c);
    if (!again.empty()) lines.push_back("to repeat the run:");
    for (const std::string& line : again) lines.push_back("  " + line);
    return lines;
}

std::vector<std::string> submissionTextLines(const SubmissionResult& submission) {
    std::vector<std::string> lines;
    if (!submission.graded) {
        lines.push_back("Not graded:");
        for (const std::string& line : submission.diagnostics) lines.push_back(displayText(line));
    }
    for (const LineSpan& span : submission.coverage.neverRan) lines.push_back(displayText(lineSpanText(span)));
    return lines;
}

std::string submissionMarkdown(const SubmissionResult& submission) {
    std::string text;
    if (!submission.graded) {
        std::vector<std::string> lines;
        for (const std::string& line : submission.diagnostics) lines.push_back(displayText(line));
        text += "**Not graded:**\n\n" + markdownCode(lines);
    }
    if (!submission.coverage.neverRan.empty()) {
        text += (text.empty() ? "" : "\n") + std::string("**Coverage:**\n\n");
        for (const LineSpan& span : submission.coverage.neverRan) text += "- " + displayText(lineSpanText(span)) + "\n";
    }
    return text;
}

std::string shownName(const CaseResult& c) {
    return shownToStudents(c.visibility) ? displayText(c.name) : "hidden case " + c.number;
}

}  // namespace zorvi::corrector::platforms
