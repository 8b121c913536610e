// The host services: Windows paths on a real game folder, the settings
// engine seen through the services, the registry store, file replacement and
// deletion, the recorded events, and the process end.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rt/host.h"
#include "rt/settings_text.h"
#include "rt/services.h"

namespace fs = std::filesystem;
using rt::Text;

namespace {

// Each test works in a fresh folder under /tmp that the host takes as the game folder. With no
// Windows name given, the tests below reach it as D:\Games\Mod. The host is reset on both sides of
// a test, so a registry, disk limit, version or command line set by one test never reaches the
// next.
class HostFolder : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        char tmpl[] = "/tmp/vuq-host-XXXXXX";
        dir = mkdtemp(tmpl);
        rt::host::reset();
        rt::host::set_game_folder(dir.string());
    }
    void TearDown() override {
        rt::host::reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Parent folders are made first, so nested names such as Mods/Theme/Skin.png can be put;
    // binary mode keeps each \r\n as written.
    void put(const fs::path& rel, const std::string& content) {
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel, std::ios::binary) << content;
    }
    // A missing file gives an empty string, just as an empty file does.
    std::string get(const fs::path& rel) {
        std::ifstream in(dir / rel, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static rt::Bytes bytes(const std::string& s) { return rt::Bytes(s.begin(), s.end()); }
};

// --- paths -----------------------------------------------------------------------

TEST_F(HostFolder, WindowsPathsLeadIntoTheGameFolder) {
    // The real names differ in case from most Windows names in the table, so each hit shows a
    // lookup made without regard to case.
    put("RA2MD.INI", "x");
    put("Mods/Theme/Skin.png", "x");
    struct Case {
        const char* windows;
        const char* real;   // relative to the game folder; null: nowhere
    };
    // A Windows path leads into the game folder when it is given in full under D:\Games\Mod,
    // relative to it, or with .. that stays inside. Other drives, network shares, a sibling folder
    // whose name only starts the same, and a climb above the folder lead nowhere.
    const Case cases[] = {
        {"D:\\Games\\Mod\\ra2md.ini", "RA2MD.INI"},
        {"d:\\games\\MOD\\Ra2Md.Ini", "RA2MD.INI"},
        {"D:/Games/Mod/ra2md.ini", "RA2MD.INI"},
        {"ra2md.ini", "RA2MD.INI"},
        {".\\ra2md.ini", "RA2MD.INI"},
        {"mods\\theme\\SKIN.PNG", "Mods/Theme/Skin.png"},
        {"Mods\\x\\..\\Theme\\skin.png", "Mods/Theme/Skin.png"},
        {"\\Games\\Mod\\ra2md.ini", "RA2MD.INI"},       // the current drive
        {"D:ra2md.ini", "RA2MD.INI"},                   // the current folder of drive D
        {"ra2md.ini.", "RA2MD.INI"},                     // trailing dots and blanks do not count
        {"ra2md.ini  ", "RA2MD.INI"},
        {"new file.txt", "new file.txt"},               // not there yet: the name as given
        {"D:\\Games\\Mod", ""},
        {"D:\\Games\\Mod\\", ""},
        {"..\\other.ini", nullptr},
        {"D:\\Games\\other.ini", nullptr},
        {"C:\\Games\\Mod\\ra2md.ini", nullptr},
        {"E:ra2md.ini", nullptr},
        {"\\\\server\\share\\ra2md.ini", nullptr},
        {"D:\\Games\\Modded\\ra2md.ini", nullptr},
    };
    for (const Case& c : cases) {
        const std::string got = rt::host::real_path(c.windows);
        if (!c.real) {
            EXPECT_EQ("", got) << c.windows;
        } else {
            // An empty real name means the game folder itself, reached with or without a trailing
            // backslash.
            const std::string want = *c.real ? (dir / c.real).string() : dir.string();
            EXPECT_EQ(want, got) << c.windows;
        }
    }
}

TEST_F(HostFolder, DoubleByteNamesAreNotCaseFolded) {
    // 0x81 0x61 and 0x81 0x41 are two different characters, although their
    // second bytes are 'a' and 'A'; 0x81 0x5C ends in the byte of '\'.
    put("\x81\x61.txt", "lower");
    put("dir\x81\x5C/in.txt", "inside");
    // Only single-byte letters are folded: ".TXT" finds ".txt", but a second byte 0x41 does not
    // match 0x61, so the other name finds nothing.
    EXPECT_TRUE(rt::file_exists("\x81\x61.TXT"));
    EXPECT_FALSE(rt::file_exists("\x81\x41.txt"));
    // The real folder's name ends in the byte 0x5C. The lookup takes that byte as part of the
    // character, so only the following backslash separates IN.TXT.
    EXPECT_EQ(bytes("inside"), rt::read_file("DIR\x81\x5C\\IN.TXT"));
}

TEST_F(HostFolder, RunDirectoryAndCurrentDirectory) {
    // Both directories answer with the Windows name of the game folder, not the real /tmp path.
    EXPECT_EQ("D:\\Games\\Mod", rt::run_dir());
    EXPECT_EQ("D:\\Games\\Mod", rt::current_dir());
    // A new Windows name given with a trailing backslash comes back without it, and the old name
    // no longer leads into the folder.
    rt::host::set_game_folder(dir.string(), "C:\\Program Files\\红警\\");
    EXPECT_EQ("C:\\Program Files\\红警", rt::run_dir());
    EXPECT_EQ(rt::run_dir(), rt::current_dir());
    put("Syringe.exe", "x");
    EXPECT_TRUE(rt::file_exists("C:\\PROGRAM FILES\\红警\\syringe.exe"));
    EXPECT_TRUE(rt::file_exists("syringe.exe"));
    EXPECT_FALSE(rt::file_exists("D:\\Games\\Mod\\Syringe.exe"));
}

TEST_F(HostFolder, RegisteredPathsLeadWhereTheTestSays) {
    fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "ddraw.dll") << "system";
    EXPECT_FALSE(rt::file_exists("C:\\Windows\\System32\\ddraw.dll"));
    // map_path leads only the named Windows folder to a real one: its parent C:\Windows stays
    // unreached, and reset forgets the mapping.
    rt::host::map_path("C:\\Windows\\System32", elsewhere.string());
    EXPECT_TRUE(rt::file_exists("c:\\windows\\system32\\DDRAW.DLL"));
    EXPECT_EQ(bytes("system"), rt::read_file("C:\\Windows\\System32\\ddraw.dll"));
    EXPECT_FALSE(rt::file_exists("C:\\Windows\\ddraw.dll"));
    rt::host::reset();
    EXPECT_FALSE(rt::file_exists("C:\\Windows\\System32\\ddraw.dll"));
}

TEST_F(HostFolder, FilesAndFolders) {
    put("a.txt", "old content");
    put("Sub/b.txt", "b");
    EXPECT_TRUE(rt::file_exists("A.TXT"));
    // file_exists counts folders too. read_file gives the same empty result for a missing file, a
    // folder and a path outside; only read_whole tells them apart.
    EXPECT_TRUE(rt::file_exists("sub"));             // a folder counts
    EXPECT_FALSE(rt::file_exists("missing.txt"));
    EXPECT_FALSE(rt::file_exists("C:\\a.txt"));

    EXPECT_EQ(bytes("old content"), rt::read_file("a.txt"));
    EXPECT_TRUE(rt::read_file("missing.txt").empty());
    EXPECT_TRUE(rt::read_file("Sub").empty());
    EXPECT_TRUE(rt::read_file("C:\\a.txt").empty());

    // Writing under another case reaches the existing a.txt and truncates it; the next check fails
    // only if two distinct files now exist.
    EXPECT_TRUE(rt::write_file("A.txt", bytes("new")));   // the existing file, truncated
    EXPECT_EQ("new", get("a.txt"));
    EXPECT_FALSE(fs::exists(dir / "A.txt") && fs::exists(dir / "a.txt") && !fs::equivalent(dir / "A.txt", dir / "a.txt"));
    EXPECT_TRUE(rt::write_file("fresh.bin", bytes(std::string("\0\1\2", 3))));
    EXPECT_EQ(std::string("\0\1\2", 3), get("fresh.bin"));
    EXPECT_TRUE(rt::write_file("empty.bin", {}));
    EXPECT_TRUE(fs::exists(dir / "empty.bin"));
    // A write creates no missing folder, does not replace a folder, and is refused for a path
    // outside the game folder.
    EXPECT_FALSE(rt::write_file("no folder\\x.txt", bytes("x")));
    EXPECT_FALSE(rt::write_file("sub", bytes("x")));
    EXPECT_FALSE(rt::write_file("C:\\x.txt", bytes("x")));

    EXPECT_TRUE(rt::delete_file("A.TXT"));
    EXPECT_FALSE(fs::exists(dir / "a.txt"));
    EXPECT_FALSE(rt::delete_file("a.txt"));          // gone already
    EXPECT_FALSE(rt::delete_file("sub"));            // folders are not files
    EXPECT_TRUE(fs::exists(dir / "Sub"));
}

// --- settings files through the services ---------------------------------------------

TEST_F(HostFolder, SettingsFileNamesMatchInAnyCase) {
    put("RA2MD.INI", "[Video]\r\nScreenWidth=1024\r\n");
    // The file, section and key all match without regard to case, and a write through a lower-case
    // name rewrites RA2MD.INI in place rather than making a second file.
    EXPECT_EQ("1024", rt::settings_read("D:\\Games\\Mod\\ra2md.ini", "Video", "ScreenWidth", "800"));
    EXPECT_EQ("1024", rt::settings_read("ra2md.ini", "video", "screenwidth", "800"));
    EXPECT_TRUE(rt::settings_write("ra2md.ini", "Video", "ScreenWidth", "1280"));
    EXPECT_FALSE(fs::exists(dir / "ra2md.ini") && !fs::equivalent(dir / "ra2md.ini", dir / "RA2MD.INI"));
    EXPECT_EQ("[Video]\r\nScreenWidth=1280\r\n", get("RA2MD.INI"));
}

TEST_F(HostFolder, SettingsReadCases) {
    struct Case {
        const char* file;   // null: no file
        const char* section;
        const char* key;
        const char* def;
        std::string want;
    };
    // The table expects these 10300 letters to come back cut to 10239.
    const std::string long_value(10300, 'L');
    const std::string file_with_long = "[S]\r\nLong=" + long_value + "\r\n";
    // By the table, a read trims blanks around section, key and value and folds their case. It
    // strips one matching pair of quotes from a value or a default and keeps a mismatched pair. It
    // takes the first of repeated keys and searches only the first section of a name. Keys above
    // any section answer to the empty section name, and comment lines are skipped.
    const Case cases[] = {
        {nullptr, "S", "k", "fallback", "fallback"},
        {nullptr, "S", "k", "trailing   ", "trailing"},
        {nullptr, "S", "k", "\"quoted\"", "quoted"},
        {"", "S", "k", "d", "d"},
        {"[S]\r\nk=v\r\n", "S", "k", "d", "v"},
        {"[S]\r\nk=v\r\n", " s ", "\tK ", "d", "v"},
        {"[S]\r\nk=v\r\n", "T", "k", "d", "d"},
        {"[S]\r\nk=v\r\n", "S", "other", "d", "d"},
        {"[ S ]\r\n  k  =  two words  \r\n", "S", "k", "d", "two words"},
        {"[S]\r\nk=\r\n", "S", "k", "d", ""},
        {"[S]\r\nk\r\n", "S", "k", "d", "d"},                 // no '=': not a value
        {"[S]\r\nk=\"q\"\r\n", "S", "k", "d", "q"},
        {"[S]\r\nk='q'\r\n", "S", "k", "d", "q"},
        {"[S]\r\nk=\"q'\r\n", "S", "k", "d", "\"q'"},
        {"[S]\r\nk=1\r\nK=2\r\n[s]\r\nk=3\r\n", "S", "k", "d", "1"},
        {"[S]\r\n[s]\r\nk=3\r\n", "S", "k", "d", "d"},       // only the first section is searched
        {"[S]\nk=lf only", "S", "k", "d", "lf only"},
        {"; k=v\r\n[S]\r\n;k=comment\r\nk=v\r\n", "S", "k", "d", "v"},
        {"k=top\r\n[S]\r\n", "", "k", "d", "top"},
        {file_with_long.c_str(), "S", "Long", "d", std::string(10239, 'L')},
        {"[\xC9\xE8\xD6\xC3]\r\n\xCD\xE6\xBC\xD2=\xD6\xAA\r\n", "\xC9\xE8\xD6\xC3", "\xCD\xE6\xBC\xD2", "d", "\xD6\xAA"},
        {"[\xA3\xC1]\r\nk=v\r\n", "\xA3\xE1", "k", "d", "d"},  // full-width letters keep their case
    };
    for (const Case& c : cases) {
        // The file is removed before each case, so a case with no file never sees the one before
        // it.
        fs::remove(dir / "case.ini");
        if (c.file) put("case.ini", c.file);
        EXPECT_EQ(c.want, rt::settings_read("case.ini", c.section, c.key, c.def))
            << (c.file ? c.file : "(no file)") << " / " << c.section << " / " << c.key;
    }
}

TEST_F(HostFolder, SettingsWriteCases) {
    struct Case {
        const char* file;   // null: no file
        const char* section;
        const char* key;
        const char* value;
        const char* want;   // the file afterwards
    };
    // By the table, a write lays out the whole file anew: lines end in \r\n, blanks around = and
    // blank lines go, and a new key goes at the end of the first matching section. A write that
    // changes nothing leaves the file byte for byte. A value loses its leading blanks but keeps
    // its trailing ones, a new section or key name loses only its leading blanks, and only the
    // first of repeated keys changes.
    const Case cases[] = {
        {nullptr, "Video", "Width", "800", "[Video]\r\nWidth=800\r\n"},
        {"[A]\r\nx=1\r\n", "B", "y", "2", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
        {"[A]\r\nx=1\r\n\r\n[B]\r\n", "a", "z", "3", "[A]\r\nx=1\r\nz=3\r\n[B]\r\n"},
        {"[A]\r\nx=1\r\ny=2\r\n", "A", "X", "9", "[A]\r\nx=9\r\ny=2\r\n"},
        {"[A]\r\nx=1", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},            // no final line end
        {"[A]\nx = 1\n\n; note\n", "A", "y", "", "[A]\r\nx=1\r\n; note\r\ny=\r\n"},
        {"[A]\r\nx = 1\r\n\r\n", "A", "x", "1", "[A]\r\nx = 1\r\n\r\n"},    // no change: untouched
        {"[A]\r\nx=1\r\n", "A", "x", "  padded  ", "[A]\r\nx=padded  \r\n"},
        {"[A]\r\nx=1\r\nx=2\r\n[A]\r\nx=3\r\n", "A", "x", "0", "[A]\r\nx=0\r\nx=2\r\n[A]\r\nx=3\r\n"},
        {"[A]\r\nflag\r\n", "A", "flag", "on", "[A]\r\nflag=on\r\n"},
        {"", "A", "k", "v", "[A]\r\nk=v\r\n"},
        {"[A]\r\n", " New ", " k ", "v", "[A]\r\n[New ]\r\nk =v\r\n"},
        {"[A]\r\n", "\xC9\xE8\xD6\xC3", "\xCD\xE6\xBC\xD2", "\xD6\xAA\xB5\xC0", "[A]\r\n[\xC9\xE8\xD6\xC3]\r\n\xCD\xE6\xBC\xD2=\xD6\xAA\xB5\xC0\r\n"},
    };
    for (const Case& c : cases) {
        fs::remove(dir / "case.ini");
        if (c.file) put("case.ini", c.file);
        // Every write in the table must answer yes.
        EXPECT_TRUE(rt::settings_write("case.ini", c.section, c.key, c.value)) << (c.file ? c.file : "(no file)");
        EXPECT_EQ(c.want, get("case.ini")) << (c.file ? c.file : "(no file)") << " / " << c.key;
    }
}

TEST_F(HostFolder, SettingsFileThatCannotBeUsed) {
    fs::create_directories(dir / "folder.ini");
    // A folder in place of the file, a missing folder, a path leading nowhere:
    // the default as given (quotes kept, trailing spaces gone), and no write.
    for (const char* path : {"folder.ini", "no folder\\x.ini", "C:\\x.ini"}) {
        // With no file at all, the read table shows a quoted default losing its quotes; here they
        // stay.
        EXPECT_EQ("\"d\"", rt::settings_read(path, "S", "k", "\"d\"  ")) << path;
        EXPECT_FALSE(rt::settings_write(path, "S", "k", "v")) << path;
    }
    EXPECT_FALSE(fs::exists(dir / "no folder"));
}

// --- registry ---------------------------------------------------------------------

const char* const kLayers = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";

TEST_F(HostFolder, RegistryOpenQueryClose) {
    // The host-side helper stores the value without a handle; the services then reach it through
    // open keys.
    rt::host::reg_set_text(rt::kHkeyCurrentUser, kLayers, "D:\\Games\\Mod\\VUQ.exe", "WIN98");

    // The key starts nonzero, so the checks below show that a failed open writes 0 to it.
    rt::RegKey key = 123;
    EXPECT_EQ(rt::kErrorFileNotFound, rt::reg_open_key(rt::kHkeyCurrentUser, "Software\\Missing", &key));
    EXPECT_EQ(0u, key);
    EXPECT_EQ(rt::kErrorFileNotFound, rt::reg_open_key(rt::kHkeyLocalMachine, kLayers, &key));
    // 0x7777777 is neither a predefined root nor an open key, so the open fails with 6, the
    // system's invalid-handle error, and the key is set to 0.
    EXPECT_EQ(6, rt::reg_open_key(0x7777777, kLayers, &key));   // not a key
    EXPECT_EQ(0u, key);
    // Parents of a stored key exist; a trailing backslash is fine; any case.
    for (const Text& path : {Text("Software"), Text("software\\microsoft\\"), Text(kLayers) + "\\",
                            Text("SOFTWARE\\MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\APPCOMPATFLAGS\\LAYERS")}) {
        rt::RegKey k = 0;
        EXPECT_EQ(rt::kErrorSuccess, rt::reg_open_key(rt::kHkeyCurrentUser, path, &k)) << path;
        EXPECT_NE(0u, k) << path;
        rt::reg_close_key(k);
    }

    ASSERT_EQ(rt::kErrorSuccess, rt::reg_open_key(rt::kHkeyCurrentUser, kLayers, &key));
    uint32_t type = 0, size = 0;
    // The size only (data null): the text and its terminating zero.
    EXPECT_EQ(rt::kErrorSuccess, rt::reg_query_value(key, "d:\\games\\mod\\vuq.EXE", &type, nullptr, &size));
    EXPECT_EQ(rt::kRegSz, type);
    EXPECT_EQ(6u, size);
    // Too small a buffer: more data, the size needed, the buffer untouched.
    unsigned char buf[16];
    std::memset(buf, 'x', sizeof buf);
    // With room for 5 of the 6 bytes, the query answers more data, writes back the 6 it needs and
    // leaves the buffer's first byte 'x'.
    size = 5;
    EXPECT_EQ(rt::kErrorMoreData, rt::reg_query_value(key, "D:\\Games\\Mod\\VUQ.exe", &type, buf, &size));
    EXPECT_EQ(6u, size);
    EXPECT_EQ('x', buf[0]);
    size = sizeof buf;
    EXPECT_EQ(rt::kErrorSuccess, rt::reg_query_value(key, "D:\\Games\\Mod\\VUQ.exe", nullptr, buf, &size));
    EXPECT_EQ(6u, size);
    EXPECT_EQ(0, std::memcmp(buf, "WIN98\0", 6));
    EXPECT_EQ(rt::kErrorFileNotFound, rt::reg_query_value(key, "other.exe", &type, nullptr, &size));
    // Handle 0 and a key already closed both fail with 6, as they name no key.
    EXPECT_EQ(6, rt::reg_query_value(0, "D:\\Games\\Mod\\VUQ.exe", &type, nullptr, &size));
    rt::reg_close_key(key);
    EXPECT_EQ(6, rt::reg_query_value(key, "D:\\Games\\Mod\\VUQ.exe", &type, nullptr, &size));
}

TEST_F(HostFolder, RegistryKeysOpenFromOpenKeys) {
    rt::host::reg_set_text(rt::kHkeyCurrentUser, "Software\\VUQ\\Client", "Theme", "1");
    rt::RegKey software = 0, client = 0;
    ASSERT_EQ(rt::kErrorSuccess, rt::reg_open_key(rt::kHkeyCurrentUser, "Software", &software));
    // An open key serves as the root for a path below it; "theme" with data "1" has size 2,
    // counting its zero.
    ASSERT_EQ(rt::kErrorSuccess, rt::reg_open_key(software, "vuq\\client", &client));
    uint32_t size = 0;
    EXPECT_EQ(rt::kErrorSuccess, rt::reg_query_value(client, "theme", nullptr, nullptr, &size));
    EXPECT_EQ(2u, size);
    // A key with no values of its own has nothing to query.
    EXPECT_EQ(rt::kErrorFileNotFound, rt::reg_query_value(software, "Theme", nullptr, nullptr, &size));
    rt::reg_close_key(client);
    rt::reg_close_key(software);
}

TEST_F(HostFolder, RegistryHelpers) {
    // The host helpers address a key by root and path, with no handle. Value names fold case, so
    // writing A overwrites a.
    EXPECT_EQ(std::nullopt, rt::host::reg_get_text(rt::kHkeyCurrentUser, kLayers, "a"));
    rt::host::reg_set_text(rt::kHkeyCurrentUser, kLayers, "a", "one");
    rt::host::reg_set_text(rt::kHkeyCurrentUser, kLayers, "A", "two");   // the same value
    EXPECT_EQ(Text("two"), rt::host::reg_get_text(rt::kHkeyCurrentUser, kLayers, "a"));
    EXPECT_EQ(std::nullopt, rt::host::reg_get_text(rt::kHkeyLocalMachine, kLayers, "a"));
    // A delete answers yes only while the value exists. The key stays after its last value goes,
    // and only reg_clear removes it.
    EXPECT_TRUE(rt::host::reg_delete_value(rt::kHkeyCurrentUser, kLayers, "A"));
    EXPECT_FALSE(rt::host::reg_delete_value(rt::kHkeyCurrentUser, kLayers, "A"));
    EXPECT_EQ(std::nullopt, rt::host::reg_get_text(rt::kHkeyCurrentUser, kLayers, "a"));
    rt::RegKey key = 0;
    EXPECT_EQ(rt::kErrorSuccess, rt::reg_open_key(rt::kHkeyCurrentUser, kLayers, &key));   // the key stays
    rt::host::reg_clear();
    EXPECT_EQ(rt::kErrorFileNotFound, rt::reg_open_key(rt::kHkeyCurrentUser, kLayers, &key));
}

TEST_F(HostFolder, RegistryInAFileOutlivesAReset) {
    // The registry file sits beside the test folder, outside what TearDown removes, so the test
    // deletes it itself at the end.
    const std::string file = (dir.parent_path() / (dir.filename().string() + ".registry")).string();
    rt::host::set_registry_file(file);
    // The value mixes a quote, a line end and a double-byte character ending in 0x5C, and must
    // come back unchanged after the file is reloaded.
    rt::host::reg_set_text(rt::kHkeyCurrentUser, kLayers, "D:\\Games\\Mod\\VUQ.exe", "WIN98 \"q\"\n\x81\x5C");
    rt::host::reset();   // back to an empty in-memory registry
    EXPECT_EQ(std::nullopt, rt::host::reg_get_text(rt::kHkeyCurrentUser, kLayers, "D:\\Games\\Mod\\VUQ.exe"));
    // Setting the file again loads what it holds, and the value name is then found in another
    // case.
    rt::host::set_registry_file(file);   // a later run of the program
    EXPECT_EQ(Text("WIN98 \"q\"\n\x81\x5C"),
              rt::host::reg_get_text(rt::kHkeyCurrentUser, kLayers, "d:\\games\\mod\\vuq.exe"));
    rt::host::reset();
    fs::remove(file);
}

// --- commands ----------------------------------------------------------------------

TEST_F(HostFolder, StartsAreRecordedAndAskTheEffect) {
    // Three starts of three kinds: a command line, a program with its command line, and a document
    // in a folder. The first two are checked with their wait flags and show styles.
    EXPECT_TRUE(rt::run_command("cmd /c start setres.dll b16", false, rt::kShowHidden));
    EXPECT_TRUE(rt::start_program("D:\\Games\\Mod\\Syringe.exe", "Syringe.exe \"VUQ.exe\" -CD a&b", true));
    EXPECT_TRUE(rt::open_document("D:\\Games\\Mod", "My Change.ini"));
    const std::vector<rt::host::Event>& seen = rt::host::events();
    ASSERT_EQ(3u, seen.size());
    EXPECT_EQ(rt::host::Event::kCommandLine, seen[0].kind);
    EXPECT_EQ("cmd /c start setres.dll b16", seen[0].line);
    EXPECT_FALSE(seen[0].wait);
    EXPECT_EQ(rt::kShowHidden, seen[0].show_style);
    EXPECT_EQ(rt::host::Event::kProgram, seen[1].kind);
    EXPECT_EQ("D:\\Games\\Mod\\Syringe.exe", seen[1].target);
    EXPECT_EQ("Syringe.exe \"VUQ.exe\" -CD a&b", seen[1].line);
    EXPECT_TRUE(seen[1].wait);
    // start_program was given no show style here, and the one recorded is normal.
    EXPECT_EQ(rt::kShowNormal, seen[1].show_style);
    // An opened document is recorded as its folder and name joined by a backslash.
    EXPECT_EQ((std::vector<Text>{"run cmd /c start setres.dll b16",
                                 "start [D:\\Games\\Mod\\Syringe.exe] Syringe.exe \"VUQ.exe\" -CD a&b",
                                 "open [D:\\Games\\Mod\\My Change.ini]"}),
              rt::host::event_lines());

    // The effect answers for every kind of start.
    rt::host::on_start([](const rt::host::Event& e) {
        // The effect returns false for any start naming missing.exe, whether as a line, a program
        // or the document D:\missing.exe.
        return e.line != "missing.exe" && e.target != "missing.exe" && e.target != "D:\\missing.exe";
    });
    EXPECT_FALSE(rt::run_command("missing.exe", true));
    EXPECT_FALSE(rt::start_program("missing.exe", "missing.exe", true));
    EXPECT_FALSE(rt::open_document("D:", "missing.exe"));
    EXPECT_TRUE(rt::run_command("other.exe", true));
    // Seven events: the three from before and the four below, failed starts included.
    EXPECT_EQ(7u, rt::host::events().size());   // recorded, started or not
    rt::host::clear_events();
    EXPECT_TRUE(rt::host::events().empty());
}

TEST(ProgramArgs, SplitAsAWindowsProgramSeesThem) {
    struct Case {
        const char* line;
        std::vector<Text> args;
    };
    // By the table, backslashes count only before a quote: 2n and a quote give n backslashes and
    // toggle quoting, while 2n+1 give n and a literal quote. Two quotes inside quotes give a
    // quote, an unclosed quote runs to the end, and text right after a closing quote stays in the
    // same argument.
    const Case cases[] = {
        {"a b  c", {"a", "b", "c"}},
        {"  \"a b\"\tc ", {"a b", "c"}},
        {"/d \"DWM8And16BitMitigation 16BITCOLOR \"WIN7RTM", {"/d", "DWM8And16BitMitigation 16BITCOLOR WIN7RTM"}},
        {"/d \"A B \"", {"/d", "A B "}},
        {"\"\"", {""}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"open to the end", {"open to the end"}},
        {"a\\\\b", {"a\\\\b"}},                 // backslashes not before a quote stay
        {"\"a\\\"b\"", {"a\"b"}},              // \" is a quote
        {"\"a\\\\\" b", {"a\\", "b"}},          // \\" is a backslash, then the closing quote
        {"a\\\\\\\"b", {"a\\\"b"}},            // \\\" is a backslash and a quote
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},  // "" inside quotes is a quote
        {"\x81\x5C\" x\"", {"\x81\x5C x"}},     // a trail byte 5C is no backslash
    };
    for (const Case& c : cases) EXPECT_EQ(c.args, rt::host::split_program_args(c.line)) << c.line;
}

// --- registry writes through the services -------------------------------------------

TEST_F(HostFolder, RegistryWritesAndDeletionsAreRecorded) {
    rt::RegKey key = 0;
    // Created with the keys above it, as written.
    ASSERT_EQ(rt::kErrorSuccess, rt::reg_create_key(rt::kHkeyCurrentUser, kLayers, &key));
    EXPECT_NE(0u, key);
    // The name and the data hold %, &, ^ and parentheses; the recorded event lines carry them
    // unchanged.
    const Text name = "D:\\100%PATH%\\a & b (^)\\VUQ.exe";
    const Text data = "DWM8And16BitMitigation 16BITCOLOR ~ HIGHDPIAWARE & mkdir X";
    rt::Bytes sz(data.begin(), data.end());
    // The REG_SZ bytes end in a zero, which reg_get_text does not return.
    sz.push_back(0);
    EXPECT_EQ(rt::kErrorSuccess, rt::reg_set_value(key, name, rt::kRegSz, sz));
    EXPECT_EQ(std::optional<Text>(data), rt::host::reg_get_text(rt::kHkeyCurrentUser, kLayers, name));
    EXPECT_EQ(rt::kErrorSuccess, rt::reg_delete_value(key, name));
    EXPECT_EQ(std::nullopt, rt::host::reg_get_text(rt::kHkeyCurrentUser, kLayers, name));
    // A failed delete is still recorded: the event list below has two deletes.
    EXPECT_EQ(rt::kErrorFileNotFound, rt::reg_delete_value(key, name));   // gone already
    rt::reg_close_key(key);
    // After closing, the handle fails with 6, and the attempt adds no event.
    EXPECT_EQ(6, rt::reg_set_value(key, name, rt::kRegSz, sz));   // closed

    const Text key_text = Text("HKCU\\") + kLayers;
    EXPECT_EQ((std::vector<Text>{"reg set [" + key_text + "] [" + name + "] = [" + data + "]",
                                 "reg delete [" + key_text + "] [" + name + "]",
                                 "reg delete [" + key_text + "] [" + name + "]"}),
              rt::host::event_lines());
    // The recorded set event keeps the registry type it was given.
    EXPECT_EQ(rt::kRegSz, rt::host::events()[0].type);

    // An existing key opens again in any case and keeps its spelling; keys
    // below an open one are created from it.
    rt::RegKey again = 0, below = 0;
    ASSERT_EQ(rt::kErrorSuccess, rt::reg_create_key(rt::kHkeyCurrentUser, "SOFTWARE\\microsoft\\windows nt", &again));
    ASSERT_EQ(rt::kErrorSuccess, rt::reg_create_key(again, "VUQ\\Sub", &below));
    EXPECT_EQ(rt::kErrorSuccess, rt::reg_set_value(below, "n", rt::kRegSz, rt::Bytes{'1', 0}));
    // The value is read back under the keys' stored spelling, though they were opened in other
    // cases; the value name n also matches N.
    EXPECT_EQ(std::optional<Text>("1"), rt::host::reg_get_text(rt::kHkeyCurrentUser, "Software\\Microsoft\\Windows NT\\VUQ\\Sub", "N"));
    // A path with an empty part between two backslashes is refused.
    EXPECT_NE(rt::kErrorSuccess, rt::reg_create_key(rt::kHkeyCurrentUser, "Software\\\\Twice", &key));
    rt::reg_close_key(below);
    rt::reg_close_key(again);
}

// --- file replacement and deletion ---------------------------------------------------------

// As on Windows: a missing file reads as absent, a folder of that name as
// unreadable.
TEST_F(HostFolder, ReadingWholeTellsAMissingFileFromOneThatCannotBeRead) {
    // A missing file is readable but not present and has no bytes; a folder is neither.
    put("a.ini", "abc");
    fs::create_directories(dir / "folder.ini");
    const struct {
        const char* name;
        bool readable, present;
        const char* bytes;
    } cases[] = {
        {"a.ini", true, true, "abc"},
        {"missing.ini", true, false, ""},
        {"folder.ini", false, false, ""},
    };
    for (const auto& c : cases) {
        const rt::FileContent got = rt::read_whole(c.name);
        EXPECT_EQ(got.readable, c.readable) << c.name;
        EXPECT_EQ(got.present, c.present) << c.name;
        EXPECT_EQ(std::string(got.bytes.begin(), got.bytes.end()), c.bytes) << c.name;
    }
}

// A file held in place (an immutable file under Wine): a delete answers yes
// and it stays; no write and no move reach it.
TEST_F(HostFolder, AFileHeldInPlaceAnswersADeleteButStays) {
    put("Cheats.ini", "old");
    rt::host::hold_in_place("Cheats.ini");
    // The delete answers yes though the file stays. Only after let_go does a delete take it, and
    // the empty folder then shows that the failed replacement left nothing behind.
    EXPECT_TRUE(rt::delete_file("Cheats.ini"));
    EXPECT_FALSE(rt::write_file("Cheats.ini", bytes("new")));
    EXPECT_FALSE(rt::settings_write("Cheats.ini", "A", "k", "v"));
    EXPECT_FALSE(rt::replace_file("Cheats.ini", bytes("new")));
    EXPECT_EQ("old", get("Cheats.ini"));
    rt::host::let_go("Cheats.ini");
    EXPECT_TRUE(rt::delete_file("Cheats.ini"));
    EXPECT_FALSE(fs::exists(dir / "Cheats.ini"));
    EXPECT_TRUE(fs::is_empty(dir)) << "no copy stays";
}

TEST_F(HostFolder, ReplacingAFileNeverLeavesItTorn) {
    put("ddraw.ini", "old whole text");
    EXPECT_TRUE(rt::replace_file("ddraw.ini", bytes("new text")));
    EXPECT_EQ("new text", get("ddraw.ini"));
    // A replacement also makes a file that did not exist before.
    EXPECT_TRUE(rt::replace_file("fresh.dll", bytes(std::string("\0\1", 2))));
    EXPECT_EQ(std::string("\0\1", 2), get("fresh.dll"));

    // A disk that fills up half way: the old file stays whole.
    rt::host::set_disk_space(3);
    // With 3 bytes of disk left the new text cannot be written whole, and the old file keeps "new
    // text" byte for byte.
    EXPECT_FALSE(rt::replace_file("ddraw.ini", bytes("longer than three")));
    EXPECT_EQ("new text", get("ddraw.ini"));
    rt::host::set_disk_space(-1);
    // A folder of that name is not replaced.
    fs::create_directories(dir / "setres.dll");
    // A folder under the name is refused and stays a folder; so is a path into a missing folder.
    EXPECT_FALSE(rt::replace_file("setres.dll", bytes("tool")));
    EXPECT_TRUE(fs::is_directory(dir / "setres.dll"));
    EXPECT_FALSE(rt::replace_file("no folder\\x.txt", bytes("x")));

    // ... and no temporary file is left behind.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the three targets remain: no temporary file outlived a failed replacement.
    EXPECT_EQ((std::vector<std::string>{"ddraw.ini", "fresh.dll", "setres.dll"}), names);
    EXPECT_TRUE(rt::host::events().empty()) << "writes are no events";

    // Plain writes on a full disk are torn: this is what replacing prevents.
    rt::host::set_disk_space(3);
    // A plain write with 3 bytes left truncates the file and keeps only the first three bytes,
    // "lon".
    EXPECT_FALSE(rt::write_file("ddraw.ini", bytes("longer than three")));
    EXPECT_EQ("lon", get("ddraw.ini"));
}

// The names in the game folder, sorted; folders end in a slash.
std::vector<std::string> names_in(const fs::path& folder) {
    // A trailing slash marks folders, so a leftover folder shows apart from a file of the same
    // name.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string() + (e.is_directory() ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

// The temporary name's part after the folder.
std::string replacement_name(const Text& path, int attempt) {
    const Text full = rt::replacement_path(path, attempt);
    // For a name with no backslash, rfind gives npos, and npos + 1 wraps to 0, which keeps the
    // whole text.
    return full.substr(full.rfind('\\') + 1);
}

TEST_F(HostFolder, ReplacingWorksWhereverWritingTheFileItselfWorks) {
    // A game folder of 242 characters (the double-byte names count one
    // each): the file's own names fit below the 260-character limit.
    Text folder = "D:\\游戏\\VUQ";
    while (folder.size() - 2 < 242) folder += folder.size() % 40 == 0 ? "\\" : "x";
    // The loop adds 'x', or a backslash whenever the byte count is a multiple of 40. The two
    // double-byte characters take four bytes but count as two, hence the 2 subtracted. Each name
    // then adds a backslash: 242 + 1 + 16 = 259 for abcdefghijkl.ini, and one more for the
    // thirteen-letter name.
    ASSERT_EQ(folder.size() - 2, 242u);
    rt::host::set_game_folder(dir.string(), folder);
    const struct {
        const char* name;
        bool fits;
    } cases[] = {
        {"setres.dll", true},        {"ddraw.dll", true},          {"ddraw.ini", true},
        {"MyChange.ini", true},      {"abcdefghijkl.ini", true},   // 259 characters: the longest path there is
        {"abcdefghijklm.ini", false},
    };
    for (const auto& c : cases) {
        const Text path = folder + "\\" + c.name;
        EXPECT_EQ(rt::write_file(path, bytes("old")), c.fits) << c.name;
        // Replacement succeeds exactly where the plain write does, and fails along with it for the
        // 260-character path.
        EXPECT_EQ(rt::replace_file(path, bytes("new")), c.fits) << c.name;
        if (c.fits) {
            EXPECT_EQ(get(c.name), "new") << c.name;
        }
    }
    // The name that was too long left no file, and no temporary file stayed for any name.
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"MyChange.ini", "abcdefghijkl.ini", "ddraw.dll", "ddraw.ini",
                                                       "setres.dll"}));
}

TEST_F(HostFolder, ALeftoverTemporaryFileNeverBlocksAndNothingElseIsTouched) {
    // Attempts 0 and 1 must give different names, or falling back to the next name could not be
    // seen below.
    const std::string ours = replacement_name("MyChange.ini", 0);
    const std::string next = replacement_name("MyChange.ini", 1);
    ASSERT_NE(ours, next);
    // What a crash left behind, made read-only since.
    put(ours, "half a file");
    // Taking away write permission makes the leftover read-only, which the replacement has to get
    // past.
    fs::permissions(dir / ours, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Other people's files, named much like ours.
    const std::vector<std::string> foreign = {"MyChange.ini.vuq-new", "~MyChange.ini", "MyChange.tmp", "~vq",
                                              replacement_name("Cheats.ini", 0)};
    // The foreign names share parts of ours, and one is the temporary name of another file; none
    // is written or removed.
    for (const std::string& name : foreign) put(name, "theirs");
    put("MyChange.ini", "old");
    EXPECT_TRUE(rt::replace_file("MyChange.ini", bytes("new text")));
    EXPECT_EQ(get("MyChange.ini"), "new text");
    std::vector<std::string> expected = foreign;
    expected.push_back("MyChange.ini");
    std::sort(expected.begin(), expected.end());
    // The leftover at attempt 0's name is gone, and the foreign files still hold their own text.
    EXPECT_EQ(names_in(dir), expected) << "the leftover went, the rest stayed";
    for (const std::string& name : foreign) EXPECT_EQ(get(name), "theirs") << name;

    // A folder where our temporary file would go is not ours: it stays, and
    // the next name is taken.
    ASSERT_FALSE(fs::exists(dir / ours));
    // The folder holds a file, so it is not empty. After the replacement it still stands, and
    // attempt 1's name does not linger.
    fs::create_directories(dir / ours / "inside");
    EXPECT_TRUE(rt::replace_file("MyChange.ini", bytes("newer")));
    EXPECT_EQ(get("MyChange.ini"), "newer");
    EXPECT_TRUE(fs::is_directory(dir / ours / "inside"));
    EXPECT_FALSE(fs::exists(dir / next));

    // A read-only file is itself never replaced.
    fs::permissions(dir / "MyChange.ini", fs::perms::owner_read);
    // With the target read-only, a replacement, a plain write, a settings write and a delete all
    // fail, and no temporary file is made.
    EXPECT_FALSE(rt::replace_file("MyChange.ini", bytes("x")));
    EXPECT_FALSE(rt::write_file("MyChange.ini", bytes("x")));
    EXPECT_FALSE(rt::settings_write("MyChange.ini", "A", "b", "c"));
    EXPECT_FALSE(rt::delete_file("MyChange.ini"));
    EXPECT_EQ(get("MyChange.ini"), "newer");
    EXPECT_FALSE(fs::exists(dir / next));
}

TEST_F(HostFolder, MatchingFilesAreDeletedAsFindFirstFileListsThem) {
    struct Case {
        const char* name;
        bool taken;   // by "ddraw.*"
    };
    // By the table, "ddraw.*" also takes "ddraw" with no extension and "ddraw.ini.bak", but no
    // name with other text before the dot.
    const Case cases[] = {
        {"ddraw.dll", true},      {"DDRAW.INI", true},       {"ddraw", true},   // no extension: taken too
        {"ddraw.ini.bak", true},  {"ddrawx", false},        {"ddraw_old.dll", false},  {"myddraw.dll", false},
        {"ddraw dll", false},     {"d.draw", false},         {"\xB6\xAB.dll", false},
    };
    for (const Case& c : cases) put(c.name, "x");
    put("Sub/ddraw.dll", "x");
    fs::create_directories(dir / "ddraw.d");   // a folder: left alone

    // Four files go. The subfolder's file and the folder ddraw.d stay, as the listing covers one
    // folder and skips folders.
    EXPECT_EQ(4, rt::delete_matching_files("D:\\Games\\Mod", "ddraw.*"));
    for (const Case& c : cases) {
        EXPECT_EQ(!c.taken, fs::exists(dir / c.name)) << c.name;
    }
    EXPECT_TRUE(fs::exists(dir / "Sub/ddraw.dll"));
    EXPECT_TRUE(fs::is_directory(dir / "ddraw.d"));
    // The delete events come in byte order of the names, capitals before small letters.
    EXPECT_EQ((std::vector<Text>{"delete [D:\\Games\\Mod\\DDRAW.INI]", "delete [D:\\Games\\Mod\\ddraw]",
                                 "delete [D:\\Games\\Mod\\ddraw.dll]", "delete [D:\\Games\\Mod\\ddraw.ini.bak]"}),
              rt::host::event_lines());

    // Other patterns, each in a folder of its own.
    struct PatternCase {
        const char* pattern;
        std::vector<const char*> taken, left;
    };
    // By the table, "*.*" also takes names with no dot, and '?' before a dot may match no
    // character: "a?.*" takes "a".
    const PatternCase patterns[] = {
        {"*.txt", {"a.txt", "B.TXT", "x.y.txt"}, {"a.txt.bak", "txt"}},
        // '?' before a dot may also stand for nothing
        {"ddraw_ol?.dll", {"ddraw_old.dll", "ddraw_ol.dll"}, {"ddraw_olds.dll"}},
        {"a?.*", {"ab.dll", "a", "ab", "a.x"}, {"abc.dll"}},
        {"*.*", {"x", "y.z"}, {}},
        {"*a.d*", {"a.dll", "xa.d", "b.a.dll"}, {"a.x"}},
        {"\xB6\xAB.*", {"\xB6\xAB.ini"}, {"\xB6\xAC.ini"}},
    };
    int n = 0;
    for (const PatternCase& c : patterns) {
        // Each pattern gets its own subfolder, p0, p1 and so on, given as a relative folder.
        const std::string sub = "p" + std::to_string(n++);
        for (const char* f : c.taken) put(fs::path(sub) / f, "x");
        for (const char* f : c.left) put(fs::path(sub) / f, "x");
        EXPECT_EQ(int(c.taken.size()), rt::delete_matching_files(sub, c.pattern)) << c.pattern;
        for (const char* f : c.taken) EXPECT_FALSE(fs::exists(dir / sub / f)) << c.pattern << " " << f;
        for (const char* f : c.left) EXPECT_TRUE(fs::exists(dir / sub / f)) << c.pattern << " " << f;
    }
    // A folder outside the game folder lists nothing, so nothing is deleted.
    EXPECT_EQ(0, rt::delete_matching_files("C:\\Elsewhere", "*"));
}

// --- system and process ------------------------------------------------------------------

TEST_F(HostFolder, VersionAndCommandLine) {
    // With nothing set, the version's low byte is 6 and the next byte 1, the major and minor
    // numbers in GetVersion's layout.
    EXPECT_EQ(0x1DB10106u, rt::system_version());
    EXPECT_EQ(6u, rt::system_version() & 0xFF);
    EXPECT_EQ(1u, (rt::system_version() >> 8) & 0xFF);
    rt::host::set_version(0x23F00206);
    EXPECT_EQ(0x23F00206u, rt::system_version());

    // With no command line set there are no arguments. Once one is set, the program's own name is
    // dropped and the quotes are removed.
    EXPECT_TRUE(rt::command_args().empty());
    rt::host::set_command_line("\"D:\\Games\\Mod\\VUQClient.exe\" -win \"two words\"");
    EXPECT_EQ((rt::TextList{"-win", "two words"}), rt::command_args());

    rt::host::reset();
    // reset brings back the default version and the empty command line.
    EXPECT_EQ(0x1DB10106u, rt::system_version());
    EXPECT_TRUE(rt::command_args().empty());
}

TEST_F(HostFolder, ResetForgetsWhatATestSet) {
    rt::host::on_start([](const rt::host::Event&) { return false; });
    EXPECT_FALSE(rt::run_command("x.exe", true));
    rt::host::set_disk_space(0);
    rt::host::reg_set_text(rt::kHkeyCurrentUser, "Software\\VUQ", "k", "v");
    rt::host::set_version(5);
    rt::host::set_command_line("p.exe -a");
    rt::host::map_path("C:\\Elsewhere", dir.string());
    // A static, so the capture-less lambda registered below can reach it.
    static int routine_runs = 0;
    rt::register_exit_routine([] { ++routine_runs; });

    rt::host::reset();
    rt::run_exit_routines();
    // reset also drops the registered exit routine, so running the routines afterwards counts
    // nothing.
    EXPECT_EQ(0, routine_runs);
    EXPECT_TRUE(rt::host::events().empty());
    // Each setting made above is gone: starts succeed with no effect, writes have no disk limit,
    // the registry is empty and C:\Elsewhere leads nowhere.
    EXPECT_TRUE(rt::run_command("x.exe", true));   // no effect: started
    EXPECT_TRUE(rt::write_file("x.txt", bytes("x")));   // no disk limit
    EXPECT_EQ(std::nullopt, rt::host::reg_get_text(rt::kHkeyCurrentUser, "Software\\VUQ", "k"));
    EXPECT_EQ(0x1DB10106u, rt::system_version());
    EXPECT_TRUE(rt::command_args().empty());
    EXPECT_FALSE(rt::file_exists("C:\\Elsewhere"));
    EXPECT_TRUE(rt::file_exists("D:\\Games\\Mod"));   // the game folder stays
}

// Shared by the entry and the exit routines of the two tests below; each test clears it first.
std::vector<std::string> g_events;

TEST(Process, ReturnFromTheEntryRunsTheExitRoutines) {
    g_events.clear();
    rt::register_exit_routine([] { g_events.push_back("exit routine"); });
    // run_program calls the entry, then the exit routines, and returns the entry's result.
    const int code = rt::host::run_program([] {
        g_events.push_back("entry");
        return 7;
    });
    EXPECT_EQ(7, code);
    EXPECT_EQ((std::vector<std::string>{"entry", "exit routine"}), g_events);
}

TEST(Process, EndProcessRunsTheExitRoutinesAndStopsTheEntry) {
    g_events.clear();
    rt::register_exit_routine([] { g_events.push_back("exit routine"); });
    const int code = rt::host::run_program([]() -> int {
        g_events.push_back("entry");
        // end_process runs the exit routines and ends the entry here: run_program returns its code
        // 3, and the line after it never runs.
        rt::end_process(3);
        g_events.push_back("after end_process");
        return 0;
    });
    EXPECT_EQ(3, code);
    EXPECT_EQ((std::vector<std::string>{"entry", "exit routine"}), g_events);
    // Called outside run_program, end_process surfaces as the host's ProcessEnded exception.
    EXPECT_THROW(rt::end_process(4), rt::host::ProcessEnded);
}

}  // namespace

// --- settings files on a full disk, and judged by their bytes ----------------

// Under Wine the settings functions write a file whole from what they hold
// of it, look at no result and answer yes: a full disk cuts the file, and
// they read and write on from what they meant to write while the file
// stays as they left it. The honest "no" is the other answer a test can ask
// for; the file is cut the same.
TEST_F(HostFolder, ASettingsWriteThatTheDiskCutsIsPlayedAsTheSystemPlaysIt) {
    // Each answer is played on a freshly reset host and chosen by set_cut_settings_write_answer.
    for (bool says_yes : {true, false}) {
        SCOPED_TRACE(says_yes ? "a cut write says yes" : "a cut write says no");
        rt::host::reset();
        put("s.ini", "[A]\r\nk=1\r\n");
        rt::host::set_cut_settings_write_answer(says_yes);
        // 13 bytes of disk: the ten bytes of [A]\r\nk=1\r\n, then "lon" from the long= line that
        // follows.
        rt::host::set_disk_space(13);
        EXPECT_EQ(rt::settings_write("s.ini", "A", "long", "a value that does not fit"), says_yes);
        EXPECT_EQ(get("s.ini"), "[A]\r\nk=1\r\nlon") << "cut where the space ran out";
        rt::host::set_disk_space(-1);
        EXPECT_EQ(rt::read_whole("s.ini").bytes, bytes("[A]\r\nk=1\r\nlon")) << "the file services see the file";
        if (says_yes) {
            // The settings functions go on from what they meant to write.
            EXPECT_EQ(rt::settings_read("s.ini", "A", "long", "d"), "a value that does not fit");
            // In the yes case, the next write lays out the whole file from what the settings
            // functions hold, the long key included, now that the disk has room again.
            EXPECT_TRUE(rt::settings_write("s.ini", "A", "k", "2"));
            EXPECT_EQ(get("s.ini"), "[A]\r\nk=2\r\nlong=a value that does not fit\r\n");
        } else {
            EXPECT_EQ(rt::settings_read("s.ini", "A", "long", "d"), "d");
        }
        // Another program writes the file: they read it anew.
        put("s.ini", "[A]\r\nk=3\r\n");
        rt::host::set_disk_space(0);
        // The file put from outside above replaced the file, so this write starts from k=3; with
        // no space left, the file ends up empty.
        EXPECT_EQ(rt::settings_write("s.ini", "A", "k", "4"), says_yes);
        rt::host::set_disk_space(-1);
        EXPECT_EQ(get("s.ini"), "");
        // Only in the yes case does the read answer from the held k=4; otherwise the empty file
        // gives the default.
        EXPECT_EQ(rt::settings_read("s.ini", "A", "k", "d"), says_yes ? "4" : "d");
        put("s.ini", "[A]\r\nk=5\r\n");
        // A file put from outside is read anew, whatever was held before.
        EXPECT_EQ(rt::settings_read("s.ini", "A", "k", "d"), "5");
    }
}

// What the settings functions made of `before` by `writes`, as the host's
// engine (Wine's) lays it out.
class SettingsHold : public HostFolder {
  protected:
    // Removes m.ini, puts before when it is not empty, applies each write through settings_write,
    // and returns the file as the host's engine left it.
    std::string made(const std::string& before, const std::vector<rt::SettingsWrite>& writes) {
        fs::remove(dir / "m.ini");
        if (!before.empty()) put("m.ini", before);
        for (const rt::SettingsWrite& w : writes) EXPECT_TRUE(rt::settings_write("m.ini", w.section, w.key, w.value));
        return get("m.ini");
    }
    static bool hold(const std::string& before, const std::string& after, const std::vector<rt::SettingsWrite>& writes) {
        // settings_hold judges whether after is a file that the writes could have made of before.
        return rt::settings_hold(bytes(before), bytes(after), writes);
    }
};

// A file as the profile functions of one system or another lay it out
// holds: Wine's (every line anew, blanks and blank lines dropped) and
// Windows' (untouched lines as they were).
TEST_F(SettingsHold, AFileLaidOutAnewOrAsItWasHolds) {
    // The old file holds blanks around =, a blank line, a comment containing =, a repeated key, a
    // section with an empty name, and a second General section in small letters.
    const std::string old_file =
        "; top\r\n[General]\r\n  BuildSpeed = .3  \r\n\r\n; a note = with equals\r\nBuildSpeed=dup\r\n"
        "[NAPOWR]\r\nRadar=no\r\n[]\r\nunder=empty\r\n[general]\r\nSecond=1\r\n";
    // The writes change an existing key, reach NAPOWR through another case, add two sections,
    // write the key + twice, and add a value with leading blanks.
    const std::vector<rt::SettingsWrite> writes = {
        {"General", "BuildSpeed", ".6"}, {"napowr", "RADAR", "yes"}, {"GAPOWR", "Radar", "yes"},
        {"SuperWeaponTypes", "+", "GiftMCV"}, {"SuperWeaponTypes", "+", "Gift"}, {"General", "Max", "  30"}};
    // In the Windows layout, the changed key keeps its leading blanks, the new Max goes after the
    // last key of the first General section, and + keeps only its last value.
    const struct {
        const char* what;
        std::string before, after;
        std::vector<rt::SettingsWrite> writes;
    } cases[] = {
        {"laid out anew (Wine)", old_file, made(old_file, writes), writes},
        {"untouched lines as they were (Windows)", old_file,
         "; top\r\n[General]\r\n  BuildSpeed=.6\r\n\r\n; a note = with equals\r\nBuildSpeed=dup\r\nMax=  30\r\n"
         "[NAPOWR]\r\nRADAR=yes\r\n[]\r\nunder=empty\r\n[general]\r\nSecond=1\r\n[GAPOWR]\r\nRadar=yes\r\n"
         "[SuperWeaponTypes]\r\n+=Gift\r\n",
         writes},
        {"no file before", "", made("", writes), writes},
        {"nothing written", old_file, old_file, {}},
        {"a value with a line end in it, Wine's way", "", made("", {{"A", "k", "1\r\n[B]"}}), {{"A", "k", "1\r\n[B]"}}},
        {"a value with a line end first, Windows' way", "", "[A]\r\nk=\r\nx\r\n", {{"A", "k", "\r\nx"}}},
        {"a value with a line end first, Wine's way", "", made("", {{"A", "k", "\r\nx"}}), {{"A", "k", "\r\nx"}}},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[A]\r\nk=1\r\n", "\xEF\xBB\xBF[A]\r\nk=2\r\nj=3\r\n",
         {{"A", "k", "2"}, {"A", "j", "3"}}},
        {"UTF-16 with its mark", std::string("\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0" "1\0", 18),
         std::string("\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0" "2\0\r\0\n\0", 22), {{"A", "k", "2"}}},
        {"a double-byte value", "", made("", {{"A", "k", "中文"}}), {{"A", "k", "中文"}}},
    };
    for (const auto& c : cases) EXPECT_TRUE(hold(c.before, c.after, c.writes)) << c.what << ":\n" << c.after;
}

// A file that lost or changed anything does not hold.
TEST_F(SettingsHold, AFileThatLostOrChangedAnythingDoesNotHold) {
    const std::string old_file = "[General]\r\nBuildSpeed=.3\r\n; keep me\r\n[General]\r\nx=1\r\n[Tail]\r\nt=1\r\n; the end\r\n";
    const std::vector<rt::SettingsWrite> writes = {{"General", "BuildSpeed", ".6"}, {"NAPOWR", "Radar", "yes"}};
    const std::string good = made(old_file, writes);
    // The host engine's own result must hold first, so each failure below comes only from the one
    // change its case makes.
    ASSERT_TRUE(hold(old_file, good, writes)) << good;
    const struct {
        const char* what;
        std::string before, after;
        std::vector<rt::SettingsWrite> writes;
    } cases[] = {
        {"a written key with another value", old_file, "[General]\r\nBuildSpeed=.7\r\n; keep me\r\n[General]\r\nx=1\r\n[Tail]\r\nt=1\r\n; the end\r\n[NAPOWR]\r\nRadar=yes\r\n", writes},
        {"a written key missing", old_file, "[General]\r\nBuildSpeed=.6\r\n; keep me\r\n[General]\r\nx=1\r\n[Tail]\r\nt=1\r\n; the end\r\n", writes},
        {"a written key without a value", "", "[NAPOWR]\r\nRadar\r\n", {{"NAPOWR", "Radar", "yes"}}},
        {"an old value changed", old_file, "[General]\r\nBuildSpeed=.6\r\n; keep me\r\n[General]\r\nx=2\r\n[Tail]\r\nt=1\r\n; the end\r\n[NAPOWR]\r\nRadar=yes\r\n", writes},
        {"a comment lost", old_file, "[General]\r\nBuildSpeed=.6\r\n[General]\r\nx=1\r\n[Tail]\r\nt=1\r\n; the end\r\n[NAPOWR]\r\nRadar=yes\r\n", writes},
        {"the second of two sections lost", old_file, "[General]\r\nBuildSpeed=.6\r\n; keep me\r\nx=1\r\n[Tail]\r\nt=1\r\n; the end\r\n[NAPOWR]\r\nRadar=yes\r\n", writes},
        {"a key moved to another section", old_file, "[General]\r\nBuildSpeed=.6\r\n; keep me\r\n[General]\r\n[Tail]\r\nt=1\r\nx=1\r\n; the end\r\n[NAPOWR]\r\nRadar=yes\r\n", writes},
        {"an empty file", old_file, "", writes},
        {"not ASCII in a file with a mark", "", "\xEF\xBB\xBF[A]\r\nk=\xE4\xB8\xAD\r\n", {{"A", "k", "中"}}},
    };
    for (const auto& c : cases) EXPECT_FALSE(hold(c.before, c.after, c.writes)) << c.what;

    // Cut anywhere: only a cut that takes nothing but the last line end
    // leaves a file that holds. The old file ends in lines nothing writes,
    // the new one in a written key.
    const std::string fresh = made("", writes);
    for (const auto& [before, after] : {std::pair{old_file, good}, std::pair{std::string(), fresh}}) {
        for (std::size_t cut = 0; cut < after.size(); ++cut) {
            // A cut at size - 2 or size - 1 leaves only the final \r\n missing and holds. A cut
            // anywhere earlier loses at least one byte the file needs, and a cut at 0 leaves an
            // empty file.
            const bool only_the_line_end = after.find_first_not_of("\r\n", cut) == std::string::npos;
            EXPECT_EQ(hold(before, after.substr(0, cut), writes), only_the_line_end)
                << "cut after " << cut << " bytes: " << after.substr(0, cut);
        }
    }
}
