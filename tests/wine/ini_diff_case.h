// Settings-file cases run twice: through the system's profile functions
// (ini_diff_win.exe, under Wine) and through the host engine
// (ini_diff_host_test). Both sides read the same case files and print what
// they saw in the same form; the recorded Wine output is kept beside each
// case (NAME.expected) and both sides are held to it.
//
// A case file (tests/ini_cases/NAME.txt), one directive a line:
//   # a comment
//   file  ARG...         the settings file exists before the first step and
//                        holds these bytes (several file lines add up)
//   nofolder             the settings file lies in a folder that does not exist
//   read  SECTION KEY DEFAULT
//   write SECTION KEY VALUE
// Without a file line the settings file does not exist at the start.
// An ARG is one or more quoted pieces written together: "text" with the
// escapes \r \n \t \" \\ and \xNN (exactly two hex digits), optionally
// followed by *N to repeat the piece N times, e.g. "A"*10300"\xD6\xAA".
//
// The output, one line a step (LINE is the step's line in the case file):
//   read LINE VALUE          (VALUE quoted the same way)
//   write LINE ok|failed
//   file LINE missing|PIECES the settings file after each write
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace ini_diff {

struct Step {
    enum Kind { kRead, kWrite } kind = kRead;
    int line = 0;
    std::string section, key, text;   // text: the default or the value
};

struct Case {
    bool has_file = false;
    bool missing_folder = false;
    std::string initial;
    std::vector<Step> steps;
};

// What one side does for each step.
class Side {
public:
    virtual ~Side() = default;
    // Puts the settings file in its start state.
    virtual bool prepare(const Case& c, std::string* error) = 0;
    // The value read (up to its end marker); *result_count is what the
    // function returned.
    virtual std::string read(const Step& s, long* result_count) = 0;
    virtual bool write(const Step& s) = 0;
    // False when the settings file does not exist.
    virtual bool file_bytes(std::string* bytes) = 0;
};

inline int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads one ARG starting at line[*pos]; false with *error on a bad one.
inline bool parse_arg(const std::string& line, std::size_t* pos, std::string* out,
                      std::string* error) {
    std::size_t i = *pos;
    out->clear();
    if (i >= line.size() || line[i] != '"') {
        *error = "expected a quoted text";
        return false;
    }
    while (i < line.size() && line[i] == '"') {
        std::string piece;
        ++i;
        while (true) {
            if (i >= line.size()) {
                *error = "unterminated quoted text";
                return false;
            }
            char c = line[i++];
            if (c == '"') break;
            if (c != '\\') {
                piece += c;
                continue;
            }
            if (i >= line.size()) {
                *error = "lone backslash";
                return false;
            }
            char e = line[i++];
            switch (e) {
                case 'r': piece += '\r'; break;
                case 'n': piece += '\n'; break;
                case 't': piece += '\t'; break;
                case '"': piece += '"'; break;
                case '\\': piece += '\\'; break;
                case 'x': {
                    int hi = i < line.size() ? hex_digit(line[i]) : -1;
                    int lo = i + 1 < line.size() ? hex_digit(line[i + 1]) : -1;
                    if (hi < 0 || lo < 0) {
                        *error = "\\x needs two hex digits";
                        return false;
                    }
                    piece += static_cast<char>(hi * 16 + lo);
                    i += 2;
                    break;
                }
                default:
                    *error = std::string("unknown escape \\") + e;
                    return false;
            }
        }
        long count = 1;
        if (i < line.size() && line[i] == '*') {
            ++i;
            count = 0;
            std::size_t digits = i;
            while (i < line.size() && line[i] >= '0' && line[i] <= '9')
                count = count * 10 + (line[i++] - '0');
            if (i == digits) {
                *error = "a count must follow *";
                return false;
            }
        }
        for (long k = 0; k < count; ++k) *out += piece;
    }
    if (i < line.size() && line[i] != ' ' && line[i] != '\t') {
        *error = "unexpected text after a quoted text";
        return false;
    }
    *pos = i;
    return true;
}

inline bool parse_case(const std::string& text, Case* c, std::string* error) {
    *c = Case();
    std::size_t at = 0;
    int line_no = 0;
    while (at < text.size()) {
        std::size_t nl = text.find('\n', at);
        std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        at = nl == std::string::npos ? text.size() : nl + 1;
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t i = 0;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i == line.size() || line[i] == '#') continue;
        std::size_t word_end = line.find_first_of(" \t", i);
        std::string word = line.substr(i, word_end == std::string::npos ? std::string::npos : word_end - i);
        i = word_end == std::string::npos ? line.size() : word_end;

        std::vector<std::string> args;
        while (true) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            if (i >= line.size()) break;
            std::string arg;
            if (!parse_arg(line, &i, &arg, error)) {
                *error = "line " + std::to_string(line_no) + ": " + *error;
                return false;
            }
            args.push_back(arg);
        }

        auto want = [&](std::size_t n) {
            if (args.size() == n) return true;
            *error = "line " + std::to_string(line_no) + ": '" + word + "' takes " +
                     std::to_string(n) + " arguments";
            return false;
        };
        if (word == "file") {
            if (!c->steps.empty()) {
                *error = "line " + std::to_string(line_no) + ": file lines come before the steps";
                return false;
            }
            c->has_file = true;
            for (const std::string& a : args) c->initial += a;
        } else if (word == "nofolder") {
            if (!want(0)) return false;
            c->missing_folder = true;
        } else if (word == "read" || word == "write") {
            if (!want(3)) return false;
            Step s;
            s.kind = word == "read" ? Step::kRead : Step::kWrite;
            s.line = line_no;
            s.section = args[0];
            s.key = args[1];
            s.text = args[2];
            c->steps.push_back(s);
        } else {
            *error = "line " + std::to_string(line_no) + ": unknown directive '" + word + "'";
            return false;
        }
    }
    if (c->has_file && c->missing_folder) {
        *error = "a case cannot have both a file and a missing folder";
        return false;
    }
    return true;
}

// Bytes as quoted pieces: printable ASCII as it is, the rest escaped; a run
// of eight or more equal bytes as one piece with a count; with
// split_lines, a new piece after each line feed.
inline std::string quote(const std::string& bytes, bool split_lines = false) {
    if (bytes.empty()) return "\"\"";
    std::string out;
    std::string piece;
    auto escaped = [](unsigned char c) {
        static const char digits[] = "0123456789ABCDEF";
        switch (c) {
            case '\r': return std::string("\\r");
            case '\n': return std::string("\\n");
            case '\t': return std::string("\\t");
            case '"': return std::string("\\\"");
            case '\\': return std::string("\\\\");
            default: break;
        }
        if (c >= 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
        return std::string("\\x") + digits[c >> 4] + digits[c & 15];
    };
    auto flush = [&](bool space_after) {
        if (!piece.empty()) {
            out += '"' + piece + '"';
            if (space_after) out += ' ';
        }
        piece.clear();
    };
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t run = 1;
        while (i + run < bytes.size() && bytes[i + run] == bytes[i]) ++run;
        if (run >= 8) {
            flush(false);
            out += '"' + escaped(static_cast<unsigned char>(bytes[i])) + "\"*" + std::to_string(run);
            i += run;
            if (i < bytes.size() && split_lines && bytes[i - 1] == '\n') out += ' ';
            continue;
        }
        piece += escaped(static_cast<unsigned char>(bytes[i]));
        if (split_lines && bytes[i] == '\n' && i + 1 < bytes.size()) flush(true);
        ++i;
    }
    flush(false);
    return out;
}

inline std::string run_case(const Case& c, Side& side) {
    std::string out;
    std::string error;
    if (!side.prepare(c, &error)) return "error " + error + "\n";
    for (const Step& s : c.steps) {
        const std::string at = std::to_string(s.line);
        if (s.kind == Step::kRead) {
            long count = -1;
            std::string value = side.read(s, &count);
            out += "read " + at + " " + quote(value);
            if (count != static_cast<long>(value.size())) out += " count=" + std::to_string(count);
            out += "\n";
        } else {
            bool ok = side.write(s);
            out += "write " + at + (ok ? " ok\n" : " failed\n");
            std::string bytes;
            if (side.file_bytes(&bytes))
                out += "file " + at + " " + quote(bytes, true) + "\n";
            else
                out += "file " + at + " missing\n";
        }
    }
    return out;
}

// The first line where two outputs differ, described; empty when equal.
inline std::string first_difference(const std::string& expected, const std::string& actual) {
    if (expected == actual) return std::string();
    std::size_t a = 0, b = 0;
    int line = 1;
    while (true) {
        std::size_t ea = expected.find('\n', a), eb = actual.find('\n', b);
        std::string la = a < expected.size() ? expected.substr(a, ea == std::string::npos ? std::string::npos : ea - a) : "(end)";
        std::string lb = b < actual.size() ? actual.substr(b, eb == std::string::npos ? std::string::npos : eb - b) : "(end)";
        if (la != lb) {
            const std::size_t show = 400;
            if (la.size() > show) la = la.substr(0, show) + "...";
            if (lb.size() > show) lb = lb.substr(0, show) + "...";
            return "output line " + std::to_string(line) + ":\n  expected: " + la + "\n  actual:   " + lb;
        }
        if (ea == std::string::npos || eb == std::string::npos) return "outputs differ in their line ends";
        a = ea + 1;
        b = eb + 1;
        ++line;
    }
}

}  // namespace ini_diff
