// Acting out the command lines the launcher starts: `cmd /c reg ...` on the
// host registry and `cmd /c del ...` in the game folder.
#include <sys/stat.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#include "host_internal.h"
#include "rt/host.h"
#include "rt/text.h"

namespace rt::host {
namespace {

using detail::fold_case;

// Space and tab only.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Only ASCII A-Z are lowered; the trail byte of a double-byte character is skipped so it is never
// changed even when it falls in A-Z.
Text lower(const Text& t) {
    Text out = t;
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (rt::is_cp936_lead_byte(c) && i + 1 < out.size()) {
            ++i;
            continue;
        }
        if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
    }
    return out;
}

// --- reg ------------------------------------------------------------------------

bool parse_root(const Text& key, RegKey* root, Text* path) {
    // The first component names the root in short or long form, compared after fold_case; path is
    // everything after the first backslash, empty when there is none.
    std::size_t slash = key.find('\\');
    Text first = fold_case(key.substr(0, slash));
    *path = slash == Text::npos ? Text() : key.substr(slash + 1);
    struct Name {
        const char* short_name;
        const char* long_name;
        RegKey root;
    };
    static const Name names[] = {
        {"HKCU", "HKEY_CURRENT_USER", kHkeyCurrentUser},
        {"HKLM", "HKEY_LOCAL_MACHINE", kHkeyLocalMachine},
        {"HKCR", "HKEY_CLASSES_ROOT", kHkeyClassesRoot},
        {"HKU", "HKEY_USERS", kHkeyUsers},
        {"HKCC", "HKEY_CURRENT_CONFIG", kHkeyCurrentConfig},
    };
    for (const Name& n : names) {
        if (first == n.short_name || first == n.long_name) {
            *root = n.root;
            return true;
        }
    }
    return false;
}

// reg's switches, '/' or '-' and any case; each at most once.
struct Switches {
    // False after a bare argument, an unknown or repeated switch, or a switch missing its value.
    bool ok = true;
    std::map<Text, Text> given;   // switch (lower case, no sign) -> its argument
};

// known pairs a switch name with whether it takes a value. The value is the next argument taken as
// it is, even if it starts with '/'. Example: "/v" "Name" "/F" gives {v: Name, f: ""}.
Switches read_switches(const TextList& args, std::size_t from,
                       const std::vector<std::pair<const char*, bool>>& known) {
    Switches s;
    for (std::size_t i = from; i < args.size(); ++i) {
        const Text& a = args[i];
        if (a.size() < 2 || (a[0] != '/' && a[0] != '-')) {
            s.ok = false;   // an argument nobody asked for
            return s;
        }
        const Text name = lower(a.substr(1));
        bool found = false;
        for (const auto& k : known) {
            if (name != k.first) continue;
            found = true;
            if (s.given.count(name)) {
                s.ok = false;
                return s;
            }
            Text value;
            if (k.second) {
                if (i + 1 >= args.size()) {
                    s.ok = false;
                    return s;
                }
                value = args[++i];
            }
            s.given[name] = value;
        }
        if (!found) {
            s.ok = false;
            return s;
        }
    }
    return s;
}

bool encode_data(const Text& type, const Text& data, const Text& separator, uint32_t* code, Bytes* out) {
    out->clear();
    const Text t = fold_case(type);
    // The data's bytes followed by one terminating zero.
    if (t == "REG_SZ" || t == "REG_EXPAND_SZ") {
        *code = t == "REG_SZ" ? kRegSz : kRegExpandSz;
        out->assign(data.begin(), data.end());
        out->push_back(0);
        return true;
    }
    if (t == "REG_DWORD") {
        *code = kRegDword;
        if (data.empty()) return false;
        char* end = nullptr;
        // Base 0 accepts decimal, 0x hex and leading-0 octal; the value must fill the whole string
        // and fit 32 bits, and is stored low byte first: "0x102" gives 02 01 00 00.
        unsigned long long v = std::strtoull(data.c_str(), &end, 0);
        if (*end != 0 || v > 0xFFFFFFFFull) return false;
        for (int i = 0; i < 4; ++i) out->push_back(static_cast<unsigned char>(v >> (8 * i)));
        return true;
    }
    if (t == "REG_MULTI_SZ") {
        *code = kRegMultiSz;
        // The default separator is the two characters backslash and 0, not a zero byte.
        const Text sep = separator.empty() ? Text("\\0") : separator;
        std::size_t at = 0;
        // Each piece gets its own zero and the list an extra one: "a\0b" gives a 0 b 0 0; empty
        // data gives a single zero.
        while (!data.empty()) {
            std::size_t next = data.find(sep, at);
            Text piece = data.substr(at, next == Text::npos ? Text::npos : next - at);
            out->insert(out->end(), piece.begin(), piece.end());
            out->push_back(0);
            if (next == Text::npos) break;
            at = next + sep.size();
        }
        out->push_back(0);
        return true;
    }
    if (t == "REG_BINARY") {
        *code = kRegBinary;
        // Two hex digits per byte, so an odd length is rejected: "0aFF" gives 0A FF.
        if (data.size() % 2) return false;
        for (std::size_t i = 0; i < data.size(); i += 2) {
            char pair[3] = {data[i], data[i + 1], 0};
            char* end = nullptr;
            long v = std::strtol(pair, &end, 16);
            if (*end != 0) return false;
            out->push_back(static_cast<unsigned char>(v));
        }
        return true;
    }
    return false;
}

// reg add KEY [/v NAME | /ve] [/t TYPE] [/s SEP] [/d DATA] [/f]
void reg_add(const TextList& args) {
    // args[0] is the operation "add" and args[1] the key.
    RegKey root = 0;
    Text path;
    if (args.size() < 2 || !parse_root(args[1], &root, &path)) return;
    Switches s = read_switches(args, 2, {{"v", true}, {"ve", false}, {"t", true}, {"s", true},
                                         {"d", true}, {"f", false}, {"reg:32", false}, {"reg:64", false}});
    if (!s.ok || (s.given.count("v") && s.given.count("ve"))) return;
    // Without /v the name is empty, the key's default value; /reg:32 and /reg:64 are accepted but
    // change nothing.
    const Text name = s.given.count("v") ? s.given["v"] : Text();
    const Text type = s.given.count("t") ? s.given["t"] : Text("REG_SZ");
    uint32_t code = 0;
    Bytes data;
    // A missing /d or /s reads as empty through operator[].
    if (!encode_data(type, s.given["d"], s.given["s"], &code, &data)) return;
    // Without /f reg asks before it overwrites; no one answers a hidden
    // console, so nothing changes.
    if (!s.given.count("f") && detail::reg_value_exists(root, path, name)) return;
    detail::reg_put(root, path, name, code, data);
}

// reg delete KEY [/v NAME | /ve | /va] [/f]
void reg_delete(const TextList& args) {
    RegKey root = 0;
    Text path;
    if (args.size() < 2 || !parse_root(args[1], &root, &path)) return;
    Switches s = read_switches(args, 2, {{"v", true}, {"ve", false}, {"va", false}, {"f", false},
                                         {"reg:32", false}, {"reg:64", false}});
    // At most one of /v, /ve and /va; with none of them the whole key is removed.
    if (!s.ok || s.given.count("v") + s.given.count("ve") + s.given.count("va") > 1) return;
    if (!s.given.count("f")) return;   // it would ask first
    if (s.given.count("v")) detail::reg_remove_value(root, path, s.given["v"]);
    else if (s.given.count("ve")) detail::reg_remove_value(root, path, Text());
    else if (s.given.count("va")) detail::reg_remove_all_values(root, path);
    else detail::reg_remove_key(root, path);
}

// --- del ------------------------------------------------------------------------

// Characters as units (a double-byte character is one), letters folded.
std::vector<unsigned> units(const Text& t) {
    // Lowercase ASCII letters are raised so matching ignores case; a lead byte and its trail byte
    // form one unit so wildcards treat them as one character.
    std::vector<unsigned> out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        if (rt::is_cp936_lead_byte(c) && i + 1 < t.size()) {
            out.push_back(c << 8 | static_cast<unsigned char>(t[++i]));
        } else {
            out.push_back(c >= 'a' && c <= 'z' ? c - 32u : c);
        }
    }
    return out;
}

// Backtracking: '*' tries every split of the rest, the empty one first; '?' takes exactly one
// unit; the match needs both ends reached together.
bool wildcard_match(const std::vector<unsigned>& p, std::size_t pi, const std::vector<unsigned>& s,
                    std::size_t si) {
    while (pi < p.size()) {
        if (p[pi] == '*') {
            for (std::size_t k = si; k <= s.size(); ++k)
                if (wildcard_match(p, pi + 1, s, k)) return true;
            return false;
        }
        if (si >= s.size()) return false;
        if (p[pi] != '?' && p[pi] != s[si]) return false;
        ++pi;
        ++si;
    }
    return si == s.size();
}

// Windows wildcards: '*' and '?', and "name.*" also takes a name without
// any extension.
bool name_matches(const Text& pattern, const Text& name) {
    const std::vector<unsigned> p = units(pattern), s = units(name);
    if (wildcard_match(p, 0, s, 0)) return true;
    // "readme.*" thus also matches "README", retried with the ".*" removed.
    if (p.size() >= 2 && p[p.size() - 2] == '.' && p.back() == '*') {
        std::vector<unsigned> bare(p.begin(), p.end() - 2);
        return wildcard_match(bare, 0, s, 0);
    }
    return false;
}

// args[0] is del itself; every other argument not starting with '/' is a path whose last component
// is the pattern.
void del(const TextList& args) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        const Text& a = args[i];
        if (a.empty() || a[0] == '/') continue;   // switches: /f /q /a ...
        TextList parts = rt::split_path(a, "\\/");
        const Text pattern = parts.back();
        Text folder;
        // "saves\\*.tmp" gives folder "saves" and pattern "*.tmp".
        if (parts.size() > 1) folder = a.substr(0, a.size() - pattern.size() - 1);
        // A path with a leading separator, such as "\\a.txt", leaves an empty folder, which is
        // taken as the root.
        if (folder.empty() && parts.size() > 1) folder = "\\";
        const std::string real = real_path(folder.empty() ? Text(".") : folder);
        if (real.empty()) continue;
        DIR* d = opendir(real.c_str());
        if (!d) continue;
        // Matches are collected before unlinking so the folder is not changed while it is being
        // read; lstat plus S_ISREG skips folders and symbolic links.
        std::vector<std::string> doomed;
        while (dirent* e = readdir(d)) {
            std::string full = real + "/" + e->d_name;
            struct stat st;
            if (lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            if (name_matches(pattern, e->d_name)) doomed.push_back(full);
        }
        closedir(d);
        for (const std::string& f : doomed) unlink(f.c_str());
    }
}

// The program of a command line and the rest after it.
void program_and_rest(const Text& line, Text* program, Text* rest) {
    // A quoted program ends at its closing quote; an unquoted one stops at a blank or '/', so
    // "cmd/c reg" gives cmd and "/c reg". The rest keeps its leading blanks.
    std::size_t i = 0;
    while (i < line.size() && is_blank(line[i])) ++i;
    std::size_t start = i;
    if (i < line.size() && line[i] == '"') {
        std::size_t close = line.find('"', i + 1);
        *program = line.substr(i + 1, close == Text::npos ? Text::npos : close - i - 1);
        i = close == Text::npos ? line.size() : close + 1;
    } else {
        while (i < line.size() && !is_blank(line[i]) && line[i] != '/') ++i;
        *program = line.substr(start, i - start);
    }
    *rest = line.substr(i);
}

Text file_name_of(const Text& path) { return rt::split_path(path, "\\/").back(); }

}  // namespace

// Blanks split arguments outside quotes. Backslashes are literal unless they precede a quote: 2n
// of them give n and the quote toggles quoting, 2n+1 give n and a literal quote, so a\\\"b gives
// a\"b. A bare "" yields an empty argument.
TextList split_program_args(const Text& args) {
    TextList out;
    std::size_t i = 0;
    const std::size_t n = args.size();
    while (true) {
        while (i < n && is_blank(args[i])) ++i;
        if (i >= n) break;
        Text cur;
        bool quoted = false;
        while (i < n) {
            const char c = args[i];
            if (!quoted && is_blank(c)) break;
            // A double-byte character is copied whole, so a trail byte equal to a backslash or
            // quote is not taken as one.
            if (rt::is_cp936_lead_byte(static_cast<unsigned char>(c)) && i + 1 < n) {
                cur += c;
                cur += args[i + 1];
                i += 2;
            } else if (c == '\\') {
                std::size_t count = 0;
                while (i < n && args[i] == '\\') {
                    ++count;
                    ++i;
                }
                if (i < n && args[i] == '"') {
                    cur.append(count / 2, '\\');
                    if (count % 2) {   // an escaped quote
                        cur += '"';
                        ++i;
                    }
                } else {
                    cur.append(count, '\\');
                }
            } else if (c == '"') {
                if (quoted && i + 1 < n && args[i + 1] == '"') {   // "" inside quotes: one quote
                    cur += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                cur += c;
                ++i;
            }
        }
        out.push_back(cur);
    }
    return out;
}

// Returns true on every path; a line that is not cmd /c followed by reg add, reg delete, del or
// erase is left undone.
bool simulated_cmd(const Command& command) {
    Text program, rest;
    program_and_rest(command.line, &program, &rest);
    const Text exe = lower(file_name_of(program));
    // Lowered so "CMD.EXE" or a full path to cmd matches.
    if (exe != "cmd" && exe != "cmd.exe") return true;
    std::size_t i = 0;
    while (i < rest.size() && is_blank(rest[i])) ++i;
    if (i + 1 >= rest.size() || rest[i] != '/' || (rest[i + 1] != 'c' && rest[i + 1] != 'C')) return true;
    const Text inner = rest.substr(i + 2);   // "cmd /creg ..." has no blank after /c
    const TextList args = split_program_args(inner);
    if (args.empty()) return true;
    const Text verb = lower(args[0]);
    if (verb == "reg" || verb == "reg.exe") {
        if (args.size() < 2) return true;
        const Text op = lower(args[1]);
        // Drops "reg", so reg_args[0] is the operation and reg_args[1] the key, as reg_add and
        // reg_delete read them.
        TextList reg_args(args.begin() + 1, args.end());
        if (op == "add") reg_add(reg_args);
        else if (op == "delete") reg_delete(reg_args);
    } else if (verb == "del" || verb == "erase") {
        // Passed whole; del skips args[0], the verb itself.
        del(args);
    }
    return true;
}

}  // namespace rt::host
