// The host (Linux) services: the program's Windows paths lead into a real
// folder that a test prepares; settings files go through the INI engine;
// file deletions are recorded as events (outside_host.cpp).
#include <sys/stat.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "host_internal.h"
#include "ini_engine.h"
#include "rt/exit_internal.h"
#include "rt/host.h"
#include "rt/text.h"
#include "rt/ui_model.h"

namespace rt::host {

namespace detail {

Text fold_case(const Text& t) {
    Text out = t;
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (rt::is_cp936_lead_byte(c) && i + 1 < out.size()) {
            ++i;
            continue;
        }
        if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 32);
    }
    return out;
}

bool same_ignoring_case(const Text& a, const Text& b) {
    return a.size() == b.size() && fold_case(a) == fold_case(b);
}

}  // namespace detail

namespace {

using detail::fold_case;

constexpr uint32_t kDefaultVersion = 0x1DB10106;   // Windows 7 (6.1, build 7601)
const char* const kDefaultCommandLine = "\"D:\\Games\\Mod\\VUQClient.exe\"";

// A Windows folder (its names, case folded, drive first) and the real
// path it stands for.
struct Mapping {
    TextList parts;
    std::string real;
};

struct State {
    Text run_dir = "D:\\Games\\Mod";
    std::string game_real;
    std::vector<Mapping> extra;
    long long disk_space = -1;   // bytes the disk still takes; negative: no limit
    std::vector<std::string> held_in_place;   // real paths the file system will not let go
    std::function<void(const char*, const Text&)> file_effect;
    bool cut_settings_write_says_yes = true;
    // What the settings functions remember of a file they wrote, while the
    // file holds what they left there.
    struct Remembered {
        std::string real;
        Bytes believed, left;
    };
    std::vector<Remembered> remembered;
    uint32_t version = kDefaultVersion;
    Text command_line = kDefaultCommandLine;
};

State& state() {
    static State s;
    return s;
}

bool is_blank_or_dot(char c) { return c == ' ' || c == '.'; }

// A name as Windows stores it: trailing dots and blanks do not count.
Text strip_name_end(const Text& name) {
    if (name == "." || name == "..") return name;
    Text n = name;
    while (!n.empty() && is_blank_or_dot(n.back())) {
        // A trail byte is never a dot or blank, so the last byte tells.
        n.pop_back();
    }
    return n;
}

bool has_drive(const Text& p) {
    return p.size() >= 2 && p[1] == ':' &&
           ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

// The absolute form of a Windows path as names: the first is the drive
// ("D:") or "\\" for a network path; "." and ".." resolved.
TextList absolute_parts(const Text& windows_path) {
    TextList base = rt::split_path(state().run_dir, "\\/");
    TextList parts = rt::split_path(windows_path, "\\/");
    TextList names;
    std::size_t from = 0;
    if (windows_path.size() >= 2 && (windows_path[0] == '\\' || windows_path[0] == '/') &&
        (windows_path[1] == '\\' || windows_path[1] == '/')) {
        names.push_back("\\\\");
        from = 2;
    } else if (has_drive(windows_path)) {
        Text drive = fold_case(windows_path.substr(0, 2));
        if (windows_path.size() > 2 && (windows_path[2] == '\\' || windows_path[2] == '/')) {
            names.push_back(drive);
            from = 1;
        } else {
            // "D:name": relative to the current folder when it is on that drive.
            if (fold_case(base[0]) == drive) names = base;
            else names.push_back(drive);
            parts[0] = parts[0].substr(2);
        }
    } else if (!windows_path.empty() && (windows_path[0] == '\\' || windows_path[0] == '/')) {
        names.push_back(base[0]);
        from = 1;
    } else {
        names = base;
    }
    for (std::size_t i = from; i < parts.size(); ++i) {
        Text name = strip_name_end(parts[i]);
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            if (names.size() > 1) names.pop_back();
            continue;
        }
        names.push_back(name);
    }
    names[0] = fold_case(names[0]);
    return names;
}

// The file functions take a path of fewer than MAX_PATH (260) characters,
// a double-byte character counting as one.
constexpr std::size_t kMaxPath = 260;

std::size_t absolute_length(const TextList& names) {
    std::size_t n = 0;
    for (std::size_t k = 0; k < names.size(); ++k) {
        const Text& name = names[k];
        if (k > 0 && !(k == 1 && names[0] == "\\\\")) ++n;   // the backslash before it
        for (std::size_t i = 0; i < name.size(); ++i, ++n) {
            if (rt::is_cp936_lead_byte(static_cast<unsigned char>(name[i])) && i + 1 < name.size()) ++i;
        }
    }
    return names.size() == 1 ? n + 1 : n;   // a bare drive is "D:\"
}

Mapping mapping_for(const Text& windows_folder, const std::string& real) {
    Mapping m;
    for (const Text& n : absolute_parts(windows_folder)) m.parts.push_back(fold_case(n));
    m.real = real;
    while (m.real.size() > 1 && m.real.back() == '/') m.real.pop_back();
    return m;
}

// The entry of a real folder that a Windows name means: the same name, or
// failing that the first that differs only in case.
std::string find_entry(const std::string& folder, const Text& name) {
    struct stat st;
    const std::string exact = folder + "/" + name;
    if (lstat(exact.c_str(), &st) == 0) return name;
    std::string found = name;
    if (DIR* d = opendir(folder.c_str())) {
        const Text wanted = fold_case(name);
        while (dirent* e = readdir(d)) {
            if (fold_case(e->d_name) == wanted) {
                found = e->d_name;
                break;
            }
        }
        closedir(d);
    }
    return found;
}

enum class Kind { kNothing, kFile, kFolder, kOther };

Kind kind_of(const std::string& real) {
    struct stat st;
    if (real.empty() || stat(real.c_str(), &st) != 0) return Kind::kNothing;
    if (S_ISREG(st.st_mode)) return Kind::kFile;
    if (S_ISDIR(st.st_mode)) return Kind::kFolder;
    return Kind::kOther;
}

// The read-only attribute: a file without any write permission, which the
// host's own user (root, often) could still write, so it is checked here.
bool read_only(const std::string& real) {
    struct stat st;
    return !real.empty() && stat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

bool read_real(const std::string& real, Bytes* out) {
    out->clear();
    if (kind_of(real) != Kind::kFile) return false;
    FILE* f = std::fopen(real.c_str(), "rb");
    if (!f) return false;
    unsigned char buf[65536];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + got);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool held_in_place(const std::string& real) {
    const std::vector<std::string>& held = state().held_in_place;
    return !real.empty() && std::find(held.begin(), held.end(), real) != held.end();
}

// Another program at work, as the test plays it, just before a service acts.
void before_service(const char* service, const Text& path) {
    if (state().file_effect) state().file_effect(service, path);
}

enum class Written { kRefused, kCut, kWhole };

// Writes `data` over the file, as much of it as the disk takes: a full disk
// takes what fits and refuses the rest.
Written write_real_as(const std::string& real, const Bytes& data) {
    if (real.empty() || kind_of(real) == Kind::kFolder || read_only(real) || held_in_place(real))
        return Written::kRefused;
    FILE* f = std::fopen(real.c_str(), "wb");
    if (!f) return Written::kRefused;
    std::size_t fits = data.size();
    long long& space = state().disk_space;
    if (space >= 0 && static_cast<long long>(fits) > space) fits = static_cast<std::size_t>(space);
    if (space >= 0) space -= static_cast<long long>(fits);
    bool ok = fits == 0 || std::fwrite(data.data(), 1, fits, f) == fits;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) return Written::kRefused;
    return fits == data.size() ? Written::kWhole : Written::kCut;
}

bool write_real(const std::string& real, const Bytes& data) { return write_real_as(real, data) == Written::kWhole; }

// --- file names and wildcards ---------------------------------------------------
// A pattern is matched as FindFirstFile has the file system match it: names
// without regard to case, and the pattern's DOS forms: '?' becomes DOS_QM
// (one character, or none at a dot or the end), a '.' before '?' or '*'
// DOS_DOT (a dot, or nothing at the end), a '*' before '.' DOS_STAR (up to
// the name's last dot). So "ddraw.*" takes "ddraw", "DDRAW.DLL" and
// "ddraw.ini.bak" but not "ddrawx" or "myddraw.dll". (The host has no short
// 8.3 names, which Windows matches as well.)
enum : unsigned { kStar = 0x10000, kDosStar, kDosQm, kDosDot };

// Characters as units (a double-byte character is one), letters folded.
std::vector<unsigned> name_units(const Text& t) {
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

std::vector<unsigned> dos_pattern(const Text& pattern) {
    const std::vector<unsigned> p = name_units(pattern);
    std::vector<unsigned> out;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const unsigned next = i + 1 < p.size() ? p[i + 1] : 0;
        if (p[i] == '?') out.push_back(kDosQm);
        else if (p[i] == '*') out.push_back(next == '.' ? kDosStar : kStar);
        else if (p[i] == '.' && (next == '?' || next == '*')) out.push_back(kDosDot);
        else out.push_back(p[i]);
    }
    return out;
}

bool dos_match(const std::vector<unsigned>& p, std::size_t i, const std::vector<unsigned>& s, std::size_t j) {
    while (i < p.size()) {
        const unsigned c = p[i];
        if (c == kStar || c == kDosStar) {
            std::size_t last = s.size();
            if (c == kDosStar) {
                for (std::size_t k = s.size(); k > j; --k) {
                    if (s[k - 1] == '.') {
                        last = k - 1;
                        break;
                    }
                }
            }
            for (std::size_t k = j; k <= last; ++k)
                if (dos_match(p, i + 1, s, k)) return true;
            return false;
        }
        if (c == kDosQm) {
            if (j < s.size() && s[j] != '.') ++j;
            ++i;
            continue;
        }
        if (c == kDosDot) {
            if (j < s.size() && s[j] == '.') ++j;
            else if (j < s.size()) return false;
            ++i;
            continue;
        }
        if (j >= s.size() || s[j] != c) return false;
        ++i;
        ++j;
    }
    return j == s.size();
}

bool name_matches(const Text& pattern, const Text& name) {
    return dos_match(dos_pattern(pattern), 0, name_units(name), 0);
}

void record_file_delete(const Text& path) {
    Event e;
    e.kind = Event::kFileDelete;
    e.target = path;
    detail::record(e);
}

std::string parent_of(const std::string& real) {
    std::size_t slash = real.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : real.substr(0, slash);
}

std::vector<State::Remembered>::iterator remembered_for(const std::string& real) {
    std::vector<State::Remembered>& all = state().remembered;
    return std::find_if(all.begin(), all.end(), [&](const State::Remembered& r) { return r.real == real; });
}

// How a settings file is found, and its bytes when it is there: as the
// settings functions see them, what they remember of the file while it
// holds what they left there.
ini::FileState settings_file(const Text& path, std::string* real, Bytes* bytes) {
    *real = real_path(path);
    if (real->empty()) return ini::FileState::kUnusable;
    switch (kind_of(*real)) {
        case Kind::kFile: {
            if (!read_real(*real, bytes)) return ini::FileState::kUnusable;
            auto r = remembered_for(*real);
            if (r != state().remembered.end()) {
                if (r->left == *bytes) *bytes = r->believed;
                else state().remembered.erase(r);
            }
            return ini::FileState::kPresent;
        }
        case Kind::kNothing:
            if (auto r = remembered_for(*real); r != state().remembered.end()) state().remembered.erase(r);
            return kind_of(parent_of(*real)) == Kind::kFolder ? ini::FileState::kMissing
                                                              : ini::FileState::kUnusable;
        default:
            return ini::FileState::kUnusable;
    }
}

// A settings file written whole from `data`, as the settings functions
// write it: the system's answer.
bool write_settings_file(const std::string& real, const Bytes& data) {
    const Written written = write_real_as(real, data);
    auto r = remembered_for(real);
    if (r != state().remembered.end()) state().remembered.erase(r);
    if (written != Written::kCut || !state().cut_settings_write_says_yes) return written == Written::kWhole;
    // Under Wine the settings functions write the file whole in one go and
    // look at no result: what did not fit is lost, the answer is yes, and
    // they go on from what they meant to write.
    Bytes left;
    read_real(real, &left);
    state().remembered.push_back({real, data, left});
    return true;
}

}  // namespace

// --- test control -----------------------------------------------------------

void set_game_folder(const std::string& real_dir, const Text& windows_run_dir) {
    Text dir = windows_run_dir;
    while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    state().run_dir = dir;
    state().game_real = real_dir;
    while (state().game_real.size() > 1 && state().game_real.back() == '/') state().game_real.pop_back();
}

void map_path(const Text& windows_path, const std::string& real) {
    state().extra.push_back(mapping_for(windows_path, real));
}

std::string real_path(const Text& windows_path) {
    const TextList names = absolute_parts(windows_path);
    if (absolute_length(names) >= kMaxPath) return std::string();
    TextList folded;
    for (const Text& n : names) folded.push_back(fold_case(n));

    std::vector<Mapping> all = state().extra;
    if (!state().game_real.empty()) all.push_back(mapping_for(state().run_dir, state().game_real));
    const Mapping* best = nullptr;
    for (const Mapping& m : all) {
        if (m.parts.size() > folded.size()) continue;
        if (!std::equal(m.parts.begin(), m.parts.end(), folded.begin())) continue;
        if (!best || m.parts.size() > best->parts.size()) best = &m;
    }
    if (!best) return std::string();
    std::string real = best->real;
    for (std::size_t i = best->parts.size(); i < names.size(); ++i) {
        real += "/";
        real += find_entry(real.substr(0, real.size() - 1), names[i]);
    }
    return real;
}

void set_disk_space(long long bytes) { state().disk_space = bytes; }
void set_cut_settings_write_answer(bool yes) { state().cut_settings_write_says_yes = yes; }
void hold_in_place(const Text& path) {
    const std::string real = real_path(path);
    if (!real.empty() && !held_in_place(real)) state().held_in_place.push_back(real);
}
void let_go(const Text& path) {
    std::vector<std::string>& held = state().held_in_place;
    held.erase(std::remove(held.begin(), held.end(), real_path(path)), held.end());
}
void on_file_service(std::function<void(const char* service, const Text& path)> effect) {
    state().file_effect = std::move(effect);
}
void set_version(uint32_t version) { state().version = version; }
void set_command_line(const Text& command_line) { state().command_line = command_line; }

int run_program(int (*entry)()) {
    try {
        int code = entry();
        rt::run_exit_routines();
        return code;
    } catch (const ProcessEnded& ended) {
        // The process is gone, and its windows with it.
        ui::close_all_windows();
        return ended.code;
    }
}

void reset() {
    State& s = state();
    s.extra.clear();
    s.disk_space = -1;
    s.cut_settings_write_says_yes = true;
    s.remembered.clear();
    s.held_in_place.clear();
    s.file_effect = nullptr;
    detail::reset_events();
    s.version = kDefaultVersion;
    s.command_line = kDefaultCommandLine;
    detail::reg_reset();
    rt::detail::reset_exit_routines();
}

}  // namespace rt::host

// --- the services -----------------------------------------------------------------

namespace rt {

[[noreturn]] void end_process(int code) {
    run_exit_routines();
    throw host::ProcessEnded{code};
}

TextList command_args() { return split_command_line(host::state().command_line); }

Text settings_read(const Text& file, const Text& section, const Text& key, const Text& def) {
    std::string real;
    Bytes bytes;
    host::ini::FileState st = host::settings_file(file, &real, &bytes);
    return host::ini::read_value(st, bytes, section, key, def, kSettingsValueCap + 1);
}

bool settings_write(const Text& file, const Text& section, const Text& key, const Text& value) {
    host::before_service("settings write", file);
    std::string real;
    Bytes bytes;
    host::ini::FileState st = host::settings_file(file, &real, &bytes);
    host::ini::WriteResult r = host::ini::write_value(st, bytes, section, key, value);
    if (!r.ok) return false;
    return !r.new_file || host::write_settings_file(real, *r.new_file);
}

bool file_exists(const Text& path) { return host::kind_of(host::real_path(path)) != host::Kind::kNothing; }

Bytes read_file(const Text& path) { return read_whole(path).bytes; }

FileContent read_whole(const Text& path) {
    host::before_service("read", path);
    FileContent got;
    const std::string real = host::real_path(path);
    if (!real.empty() && host::kind_of(real) == host::Kind::kNothing) {
        got.readable = true;
        return got;
    }
    got.readable = got.present = host::read_real(real, &got.bytes);
    if (!got.readable) got.bytes.clear();
    return got;
}

bool write_file(const Text& path, const Bytes& data) {
    host::before_service("write", path);
    return host::write_real(host::real_path(path), data);
}

Text begin_replacement(const Text& path, const Bytes& data) {
    host::before_service("replace begin", path);
    const std::string real = host::real_path(path);
    if (real.empty() || host::read_only(real)) return Text();
    for (int attempt = 0; attempt < kReplacementAttempts; ++attempt) {
        const Text replacement = replacement_path(path, attempt);
        const std::string replacement_real = host::real_path(replacement);
        if (replacement_real.empty()) return Text();
        const host::Kind found = host::kind_of(replacement_real);
        if (found != host::Kind::kNothing && found != host::Kind::kFile) continue;   // not ours
        // A file a crash left there, read-only perhaps: ours again.
        struct stat st;
        if (host::read_only(replacement_real) && (stat(replacement_real.c_str(), &st) != 0 ||
                                                  chmod(replacement_real.c_str(), st.st_mode | 0200) != 0)) {
            return Text();
        }
        if (!host::write_real(replacement_real, data)) {
            if (host::kind_of(replacement_real) == host::Kind::kFile) unlink(replacement_real.c_str());
            return Text();
        }
        return replacement;
    }
    return Text();
}

bool finish_replacement(const Text& replacement, const Text& path) {
    host::before_service("replace finish", path);
    const std::string from = host::real_path(replacement);
    const std::string to = host::real_path(path);
    // A file the file system holds in place is not replaced, as a rename
    // over an immutable file fails.
    if (!from.empty() && !to.empty() && !host::held_in_place(to) && std::rename(from.c_str(), to.c_str()) == 0) {
        return true;
    }
    drop_replacement(replacement);
    return false;
}

void drop_replacement(const Text& replacement) {
    const std::string real = host::real_path(replacement);
    if (host::kind_of(real) == host::Kind::kFile) unlink(real.c_str());
}

bool delete_file(const Text& path) {
    host::before_service("delete", path);
    host::record_file_delete(path);
    const std::string real = host::real_path(path);
    struct stat st;
    if (real.empty() || lstat(real.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || host::read_only(real)) return false;
    // Such a file answers yes and stays, as Wine answers for an immutable
    // file.
    if (host::held_in_place(real)) return true;
    return unlink(real.c_str()) == 0;
}

int delete_matching_files(const Text& folder, const Text& pattern) {
    const std::string real = host::real_path(folder);
    if (real.empty()) return 0;
    DIR* d = opendir(real.c_str());
    if (!d) return 0;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        struct stat st;
        const std::string full = real + "/" + e->d_name;
        if (lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (host::name_matches(pattern, e->d_name)) names.push_back(e->d_name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    const bool ends_in_separator = !folder.empty() && (folder.back() == '\\' || folder.back() == '/') &&
                                   rt::split_path(folder, "\\/").back().empty();
    int deleted = 0;
    for (const std::string& name : names) {
        host::record_file_delete(ends_in_separator ? folder + name : folder + "\\" + name);
        if (!host::read_only(real + "/" + name) && unlink((real + "/" + name).c_str()) == 0) ++deleted;
    }
    return deleted;
}

Text run_dir() { return host::state().run_dir; }
Text current_dir() { return host::state().run_dir; }
Text system_dir() { return host::kSystemDir; }

uint32_t system_version() { return host::state().version; }

}  // namespace rt
