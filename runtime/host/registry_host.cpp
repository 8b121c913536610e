// The host registry: keys and values in memory, or in a text file a test
// names (read before and written after every change, so a "later run" of
// the program sees what an earlier one left). Key paths and value names
// are matched without regard to case, as in the system registry.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "host_internal.h"
#include "rt/host.h"
#include "rt/text.h"

namespace rt::host {
namespace {

using detail::fold_case;

// One named value of a key. The type defaults to kRegSz, and data holds the raw bytes;
// reg_set_text stores text with a terminating zero byte.
struct Value {
    Text name;
    uint32_t type = kRegSz;
    Bytes data;
};

// A root of 0 marks an entry that the map's operator[] has just created, which key_entry then
// fills in. Values keep their insertion order, and save writes them in that order.
struct Key {
    RegKey root = 0;
    Text path;                 // as first written
    std::vector<Value> values;
};

// Keys sort by root, then by folded path. A parent's path is a prefix of its subkeys' paths, so it
// sorts before them and save writes it first.
struct Store {
    // By root and case-folded path.
    std::map<std::pair<RegKey, Text>, Key> keys;
    std::string file;          // empty: in memory only
    // A handle maps to a root and a folded path, not to a Key. It stays usable after its key is
    // removed; reg_query_value then finds no key and reports it as not found.
    std::map<RegKey, std::pair<RegKey, Text>> handles;   // open key -> root, folded path
    // Each new handle takes this value, and the value then rises by 4, so no two open handles
    // share a number. reg_reset restores the start.
    RegKey next_handle = 0x1000;
};

// A function-local static, built on first use, so every function here shares one store.
Store& store() {
    static Store s;
    return s;
}

constexpr long kErrorInvalidHandle = 6;
constexpr long kErrorInvalidParameter = 87;

// A key path as its names; false for an empty name inside the path (a
// single trailing backslash is allowed).
bool key_names(const Text& path, TextList* names) {
    // An empty path gives no names and true; callers take that to mean the root or handle itself.
    names->clear();
    if (path.empty()) return true;
    TextList parts = rt::split_path(path, "\\");
    // "Software\Mod\" splits into {"Software", "Mod", ""}; the trailing empty name is dropped,
    // giving {"Software", "Mod"}. "A\\B" keeps an empty middle name and fails.
    if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
    for (const Text& p : parts)
        if (p.empty()) return false;
    *names = parts;
    return true;
}

// Puts names back together with single backslashes; an empty list gives an empty text.
Text join(const TextList& names) {
    Text out;
    for (const Text& n : names) {
        if (!out.empty()) out += '\\';
        out += n;
    }
    return out;
}

// --- the file form ------------------------------------------------------------
// key ROOT "PATH"
// value ROOT "PATH" "NAME" TYPE HEXDATA

std::string escape(const Text& t) {
    // Quotes and backslashes get a backslash in front, and control bytes become \xHH: a tab (0x09)
    // is written as \x09. Bytes from 0x80 up pass unchanged, so double-byte text survives the
    // round trip through unescape_at.
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (unsigned char c : t) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Skips spaces, then needs an opening quote. On success pos moves just past the closing quote. It
// fails when no closing quote follows or a \x escape is cut short or not hex.
bool unescape_at(const std::string& line, std::size_t* pos, Text* out) {
    std::size_t i = *pos;
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size() || line[i] != '"') return false;
    out->clear();
    for (++i; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') {
            *pos = i + 1;
            return true;
        }
        if (c != '\\') {
            *out += c;
            continue;
        }
        if (++i >= line.size()) return false;
        if (line[i] == 'x') {
            // The 'x' is at i, so both digits need i + 1 and i + 2 inside the line: for "\x4" at
            // the end of a line this check fails.
            if (i + 2 >= line.size()) return false;
            int hi = hex_value(line[i + 1]), lo = hex_value(line[i + 2]);
            if (hi < 0 || lo < 0) return false;
            *out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            *out += line[i];
        }
    }
    return false;
}

// A token runs up to the next space. False means nothing was left, and pos then stands at the end
// of the line.
bool word_at(const std::string& line, std::size_t* pos, std::string* out) {
    std::size_t i = *pos;
    while (i < line.size() && line[i] == ' ') ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    *out = line.substr(start, i - start);
    *pos = i;
    return !out->empty();
}

// Finds or creates the entry for the path, with no regard to case. Writing "Software\Mod" and then
// "SOFTWARE\MOD" reaches one entry, whose path stays "Software\Mod". No entries are made for
// parents; key_exists counts them as present.
Key& key_entry(RegKey root, const TextList& names) {
    auto id = std::make_pair(root, fold_case(join(names)));
    Key& k = store().keys[id];
    if (k.root == 0) {
        k.root = root;
        k.path = join(names);
    }
    return k;
}

// Replaces the keys in memory with the file's contents. When the file cannot be opened the store
// is left empty. Any line whose kind, root or path does not parse is skipped.
void load() {
    Store& s = store();
    if (s.file.empty()) return;
    s.keys.clear();
    FILE* f = std::fopen(s.file.c_str(), "rb");
    if (!f) return;
    std::string text;
    char buf[4096];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
    std::fclose(f);

    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t nl = text.find('\n', at);
        std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        at = nl == std::string::npos ? text.size() : nl + 1;
        std::size_t pos = 0;
        std::string what, root_word;
        Text path;
        TextList names;
        if (!word_at(line, &pos, &what) || !word_at(line, &pos, &root_word)) continue;
        RegKey root = static_cast<RegKey>(std::strtoul(root_word.c_str(), nullptr, 16));
        if (!detail::reg_root_known(root) || !unescape_at(line, &pos, &path) || !key_names(path, &names))
            continue;
        if (what == "key") {
            key_entry(root, names);
        } else if (what == "value") {
            Value v;
            std::string type_word, hex;
            if (!unescape_at(line, &pos, &v.name) || !word_at(line, &pos, &type_word)) continue;
            // A value with no data has no hex word, so the false result here is expected.
            word_at(line, &pos, &hex);
            v.type = static_cast<uint32_t>(std::strtoul(type_word.c_str(), nullptr, 10));
            // Digits are taken in pairs: "0A1" gives the single byte 0x0A, and the lone last digit
            // is dropped.
            for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
                v.data.push_back(static_cast<unsigned char>(hex_value(hex[i]) * 16 + hex_value(hex[i + 1])));
            // Value lines are appended without a check on names. When a file holds two lines with
            // the same name, both are kept and find_value returns the first.
            key_entry(root, names).values.push_back(v);
        }
    }
}

// Rewrites the whole file from memory. Every key gets a key line, so a key with no values survives
// a reload.
void save() {
    Store& s = store();
    if (s.file.empty()) return;
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "# host registry of the VUQ Client tests\n";
    char root_word[16];
    for (const auto& entry : s.keys) {
        const Key& k = entry.second;
        // The root as eight hex digits, which load reads back with strtoul in base 16.
        std::snprintf(root_word, sizeof root_word, "%08lX", static_cast<unsigned long>(k.root));
        out += "key " + std::string(root_word) + " " + escape(k.path) + "\n";
        for (const Value& v : k.values) {
            out += "value " + std::string(root_word) + " " + escape(k.path) + " " + escape(v.name) + " " +
                   std::to_string(v.type) + " ";
            for (unsigned char c : v.data) {
                out += digits[c >> 4];
                out += digits[c & 15];
            }
            out += "\n";
        }
    }
    if (FILE* f = std::fopen(s.file.c_str(), "wb")) {
        std::fwrite(out.data(), 1, out.size(), f);
        std::fclose(f);
    }
}

// True when the key is stored or lies above a stored key.
bool key_exists(RegKey root, const Text& folded_path) {
    // An empty path is the root itself.
    if (folded_path.empty()) return true;
    for (const auto& entry : store().keys) {
        if (entry.first.first != root) continue;
        const Text& p = entry.first.second;
        // A stored "A\B\C" makes "A" and "A\B" exist. It does not make "A\BX" exist, because a
        // backslash must follow the prefix.
        if (p == folded_path) return true;
        if (p.size() > folded_path.size() && p.compare(0, folded_path.size(), folded_path) == 0 &&
            p[folded_path.size()] == '\\')
            return true;
    }
    return false;
}

// Matches only stored entries. A key that exists only as the ancestor of stored keys gives nullptr
// here, even though key_exists accepts it.
Key* find_key(RegKey root, const Text& path) {
    TextList names;
    if (!key_names(path, &names)) return nullptr;
    auto it = store().keys.find(std::make_pair(root, fold_case(join(names))));
    return it == store().keys.end() ? nullptr : &it->second;
}

// A linear search by name, ignoring case; the first match wins.
Value* find_value(Key& k, const Text& name) {
    for (Value& v : k.values)
        if (detail::same_ignoring_case(v.name, name)) return &v;
    return nullptr;
}

// The root and folded path an open handle (or a root) stands for.
bool resolve(RegKey handle, RegKey* root, Text* folded_path) {
    // A known root stands for itself with an empty path. Any other value must be an open handle;
    // closed or unknown handles give false.
    if (detail::reg_root_known(handle)) {
        *root = handle;
        folded_path->clear();
        return true;
    }
    auto it = store().handles.find(handle);
    if (it == store().handles.end()) return false;
    *root = it->second.first;
    *folded_path = it->second.second;
    return true;
}

// A new handle for the key `folded` of `root`.
RegKey open_handle(RegKey root, const Text& folded) {
    // Every call gives a fresh handle, even for a key that is already open. Handles are never
    // reused until reg_reset.
    const RegKey h = store().next_handle;
    store().next_handle += 4;
    store().handles[h] = std::make_pair(root, folded);
    return h;
}

// A key's path as first written, for its root and case-folded path (the
// folded path itself for a key above stored ones).
Text stored_path(RegKey root, const Text& folded) {
    // For a key that exists only above stored keys, there is no entry, so its folded path serves
    // as its name.
    auto it = store().keys.find(std::make_pair(root, folded));
    return it == store().keys.end() ? folded : it->second.path;
}

// The key as events name it: "HKCU", a backslash, the path.
Text key_text(RegKey root, const Text& path) {
    return detail::root_name(root) + (path.empty() ? Text() : "\\" + path);
}

}  // namespace

namespace detail {

// Roots without a short name are printed as eight hex digits.
Text root_name(RegKey root) {
    switch (root) {
        case kHkeyClassesRoot: return "HKCR";
        case kHkeyCurrentUser: return "HKCU";
        case kHkeyLocalMachine: return "HKLM";
        case kHkeyUsers: return "HKU";
        case kHkeyCurrentConfig: return "HKCC";
        default: {
            char word[24];
            std::snprintf(word, sizeof word, "%08lX", static_cast<unsigned long>(root));
            return word;
        }
    }
}

bool reg_root_known(RegKey root) {
    return root == kHkeyClassesRoot || root == kHkeyCurrentUser || root == kHkeyLocalMachine ||
           root == kHkeyUsers || root == kHkeyCurrentConfig;
}

void reg_put(RegKey root, const Text& key, const Text& name, uint32_t type, const Bytes& data) {
    TextList names;
    // An unknown root or a path with an empty name inside changes nothing. The load before the
    // change picks up whatever another run left in the file, and the save afterwards keeps the
    // change for later runs.
    if (!reg_root_known(root) || !key_names(key, &names)) return;
    load();
    Key& k = key_entry(root, names);
    if (Value* v = find_value(k, name)) {
        v->type = type;
        v->data = data;
    } else {
        k.values.push_back(Value{name, type, data});
    }
    save();
}

bool reg_value_exists(RegKey root, const Text& key, const Text& name) {
    load();
    Key* k = find_key(root, key);
    return k && find_value(*k, name);
}

bool reg_remove_value(RegKey root, const Text& key, const Text& name) {
    load();
    Key* k = find_key(root, key);
    // Removes only the first value with that name, and saves only when something was removed.
    if (!k) return false;
    for (auto it = k->values.begin(); it != k->values.end(); ++it) {
        if (same_ignoring_case(it->name, name)) {
            k->values.erase(it);
            save();
            return true;
        }
    }
    return false;
}

bool reg_remove_all_values(RegKey root, const Text& key) {
    load();
    Key* k = find_key(root, key);
    // The key itself remains; the result is true even when the key held no values.
    if (!k) return false;
    k->values.clear();
    save();
    return true;
}

bool reg_remove_key(RegKey root, const Text& key) {
    TextList names;
    // Empty names are refused, so a root can never be removed.
    if (!key_names(key, &names) || names.empty()) return false;
    load();
    const Text folded = fold_case(join(names));
    if (!key_exists(root, folded)) return false;
    // Removing "A\B" drops "A\B" and "A\B\C" but keeps "A\BC". The root must match as well.
    for (auto it = store().keys.begin(); it != store().keys.end();) {
        const Text& p = it->first.second;
        bool below = it->first.first == root &&
                     (p == folded || (p.size() > folded.size() && p.compare(0, folded.size(), folded) == 0 &&
                                      p[folded.size()] == '\\'));
        it = below ? store().keys.erase(it) : std::next(it);
    }
    // The parent keeps existing, as it did before.
    if (names.size() > 1) key_entry(root, TextList(names.begin(), names.end() - 1));
    save();
    return true;
}

// Drops the file name as well, so later calls work in memory only. The file on disk is left as it
// is.
void reg_reset() {
    Store& s = store();
    s.keys.clear();
    s.handles.clear();
    s.file.clear();
    s.next_handle = 0x1000;
}

}  // namespace detail

// Clears memory before loading, so an empty path leaves an empty in-memory store.
void set_registry_file(const std::string& path) {
    store().file = path;
    store().keys.clear();
    load();
}

void reg_set_text(RegKey root, const Text& key, const Text& name, const Text& text) {
    // The zero byte ends the text as stored.
    Bytes data(text.begin(), text.end());
    data.push_back(0);
    detail::reg_put(root, key, name, kRegSz, data);
}

std::optional<Text> reg_get_text(RegKey root, const Text& key, const Text& name) {
    load();
    Key* k = find_key(root, key);
    if (!k) return std::nullopt;
    Value* v = find_value(*k, name);
    // A value of a non-text type gives nullopt, the same as a missing value.
    if (!v || (v->type != kRegSz && v->type != kRegExpandSz)) return std::nullopt;
    return rt::bytes_to_text(v->data);
}

bool reg_delete_value(RegKey root, const Text& key, const Text& name) {
    return detail::reg_remove_value(root, key, name);
}

// Open handles are also forgotten. With a file set, the file is rewritten with no keys.
void reg_clear() {
    load();
    store().keys.clear();
    store().handles.clear();
    save();
}

}  // namespace rt::host

// --- the services ---------------------------------------------------------------

namespace rt {

// root may be a root or an open handle, and path is taken relative to it. An empty path returns
// that same handle, not a new one. A malformed path reports not found.
long reg_open_key(RegKey root, const Text& path, RegKey* out) {
    using namespace host;
    if (out) *out = 0;
    RegKey base_root = 0;
    Text base;
    if (!resolve(root, &base_root, &base)) return kErrorInvalidHandle;
    TextList names;
    if (!key_names(path, &names)) return kErrorFileNotFound;
    if (names.empty()) {
        if (out) *out = root;
        return kErrorSuccess;
    }
    load();
    // base is already folded, so only the new names need folding before the two are joined.
    Text full = base.empty() ? fold_case(join(names)) : base + "\\" + fold_case(join(names));
    // Keys that exist only above stored keys can be opened as well.
    if (!key_exists(base_root, full)) return kErrorFileNotFound;
    if (out) *out = open_handle(base_root, full);
    return kErrorSuccess;
}

// Follows the size protocol. Without a buffer, size receives the number of bytes needed. With a
// buffer that is too small, size receives the number needed and the result is kErrorMoreData; type
// has already been set by then.
long reg_query_value(RegKey key, const Text& name, uint32_t* type, unsigned char* data, uint32_t* size) {
    using namespace host;
    RegKey root = 0;
    Text folded;
    if (key == 0 || !resolve(key, &root, &folded)) return kErrorInvalidHandle;
    load();
    auto it = store().keys.find(std::make_pair(root, folded));
    if (it == store().keys.end()) return kErrorFileNotFound;
    Value* v = find_value(it->second, name);
    if (!v) return kErrorFileNotFound;
    // A buffer without a size cannot be checked for room, so the call is refused.
    if (data && !size) return kErrorInvalidParameter;
    if (type) *type = v->type;
    const uint32_t needed = static_cast<uint32_t>(v->data.size());
    if (data) {
        if (*size < needed) {
            *size = needed;
            return kErrorMoreData;
        }
        if (needed) std::memcpy(data, v->data.data(), needed);
    }
    if (size) *size = needed;
    return kErrorSuccess;
}

long reg_create_key(RegKey root, const Text& path, RegKey* out) {
    using namespace host;
    if (out) *out = 0;
    RegKey base_root = 0;
    Text base;
    if (!resolve(root, &base_root, &base)) return kErrorInvalidHandle;
    TextList names;
    if (!key_names(path, &names)) return kErrorInvalidParameter;
    if (names.empty()) {
        if (out) *out = root;
        return kErrorSuccess;
    }
    load();
    TextList all;
    // The base is spelled the way it was stored, so a new subkey of "Software\Mod" keeps that
    // case. For a base that exists only above stored keys, the folded spelling becomes the stored
    // one.
    if (!base.empty()) key_names(stored_path(base_root, base), &all);
    all.insert(all.end(), names.begin(), names.end());
    // Only the final key gets an entry; its parents exist through it.
    key_entry(base_root, all);
    save();
    if (out) *out = open_handle(base_root, fold_case(join(all)));
    return kErrorSuccess;
}

long reg_set_value(RegKey key, const Text& name, uint32_t type, const Bytes& data) {
    using namespace host;
    RegKey root = 0;
    Text folded;
    if (key == 0 || !resolve(key, &root, &folded)) return kErrorInvalidHandle;
    load();
    // The event and the store both use the key's first-written path.
    const Text path = stored_path(root, folded);
    Event e;
    e.kind = Event::kRegSet;
    e.target = key_text(root, path);
    e.name = name;
    e.type = type;
    // Text types are recorded as text; all other types as their raw bytes.
    e.data = type == kRegSz || type == kRegExpandSz ? rt::bytes_to_text(data) : Text(data.begin(), data.end());
    detail::record(e);
    // reg_put loads and saves again, so the value reaches the file.
    detail::reg_put(root, path, name, type, data);
    return kErrorSuccess;
}

long reg_delete_value(RegKey key, const Text& name) {
    using namespace host;
    RegKey root = 0;
    Text folded;
    if (key == 0 || !resolve(key, &root, &folded)) return kErrorInvalidHandle;
    load();
    const Text path = stored_path(root, folded);
    Event e;
    e.kind = Event::kRegDelete;
    e.target = key_text(root, path);
    e.name = name;
    // The event is recorded before the removal, so it appears even when the value is missing.
    detail::record(e);
    return detail::reg_remove_value(root, path, name) ? kErrorSuccess : kErrorFileNotFound;
}

// Closing an unknown handle, or a root, changes nothing.
void reg_close_key(RegKey key) { host::store().handles.erase(key); }

}  // namespace rt
