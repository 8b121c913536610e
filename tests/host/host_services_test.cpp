// The host services: Windows paths on a real game folder, the settings
// engine seen through the services, the registry store, recorded and acted
// out commands, and the process end.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rt/host.h"
#include "rt/services.h"

namespace fs = std::filesystem;
using rt::Text;

namespace {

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
    void put(const fs::path& rel, const std::string& content) {
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel, std::ios::binary) << content;
    }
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
    put("RA2MD.INI", "x");
    put("Mods/Theme/Skin.png", "x");
    struct Case {
        const char* windows;
        const char* real;   // relative to the game folder; null: nowhere
    };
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
    EXPECT_TRUE(rt::file_exists("\x81\x61.TXT"));
    EXPECT_FALSE(rt::file_exists("\x81\x41.txt"));
    EXPECT_EQ(bytes("inside"), rt::read_file("DIR\x81\x5C\\IN.TXT"));
}

TEST_F(HostFolder, RunDirectoryAndCurrentDirectory) {
    EXPECT_EQ("D:\\Games\\Mod", rt::run_dir());
    EXPECT_EQ("D:\\Games\\Mod", rt::current_dir());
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
    EXPECT_TRUE(rt::file_exists("sub"));             // a folder counts
    EXPECT_FALSE(rt::file_exists("missing.txt"));
    EXPECT_FALSE(rt::file_exists("C:\\a.txt"));

    EXPECT_EQ(bytes("old content"), rt::read_file("a.txt"));
    EXPECT_TRUE(rt::read_file("missing.txt").empty());
    EXPECT_TRUE(rt::read_file("Sub").empty());
    EXPECT_TRUE(rt::read_file("C:\\a.txt").empty());

    EXPECT_TRUE(rt::write_file("A.txt", bytes("new")));   // the existing file, truncated
    EXPECT_EQ("new", get("a.txt"));
    EXPECT_FALSE(fs::exists(dir / "A.txt") && fs::exists(dir / "a.txt") && !fs::equivalent(dir / "A.txt", dir / "a.txt"));
    EXPECT_TRUE(rt::write_file("fresh.bin", bytes(std::string("\0\1\2", 3))));
    EXPECT_EQ(std::string("\0\1\2", 3), get("fresh.bin"));
    EXPECT_TRUE(rt::write_file("empty.bin", {}));
    EXPECT_TRUE(fs::exists(dir / "empty.bin"));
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
    const std::string long_value(10300, 'L');
    const std::string file_with_long = "[S]\r\nLong=" + long_value + "\r\n";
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
        EXPECT_TRUE(rt::settings_write("case.ini", c.section, c.key, c.value)) << (c.file ? c.file : "(no file)");
        EXPECT_EQ(c.want, get("case.ini")) << (c.file ? c.file : "(no file)") << " / " << c.key;
    }
}

TEST_F(HostFolder, SettingsFileThatCannotBeUsed) {
    fs::create_directories(dir / "folder.ini");
    // A folder in place of the file, a missing folder, a path leading nowhere:
    // the default as given (quotes kept, trailing spaces gone), and no write.
    for (const char* path : {"folder.ini", "no folder\\x.ini", "C:\\x.ini"}) {
        EXPECT_EQ("\"d\"", rt::settings_read(path, "S", "k", "\"d\"  ")) << path;
        EXPECT_FALSE(rt::settings_write(path, "S", "k", "v")) << path;
    }
    EXPECT_FALSE(fs::exists(dir / "no folder"));
}

// --- registry ---------------------------------------------------------------------

const char* const kLayers = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";

TEST_F(HostFolder, RegistryOpenQueryClose) {
    rt::host::reg_set_text(rt::kHkeyCurrentUser, kLayers, "D:\\Games\\Mod\\VUQ.exe", "WIN98");

    rt::RegKey key = 123;
    EXPECT_EQ(rt::kErrorFileNotFound, rt::reg_open_key(rt::kHkeyCurrentUser, "Software\\Missing", &key));
    EXPECT_EQ(0u, key);
    EXPECT_EQ(rt::kErrorFileNotFound, rt::reg_open_key(rt::kHkeyLocalMachine, kLayers, &key));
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
    size = 5;
    EXPECT_EQ(rt::kErrorMoreData, rt::reg_query_value(key, "D:\\Games\\Mod\\VUQ.exe", &type, buf, &size));
    EXPECT_EQ(6u, size);
    EXPECT_EQ('x', buf[0]);
    size = sizeof buf;
    EXPECT_EQ(rt::kErrorSuccess, rt::reg_query_value(key, "D:\\Games\\Mod\\VUQ.exe", nullptr, buf, &size));
    EXPECT_EQ(6u, size);
    EXPECT_EQ(0, std::memcmp(buf, "WIN98\0", 6));
    EXPECT_EQ(rt::kErrorFileNotFound, rt::reg_query_value(key, "other.exe", &type, nullptr, &size));
    EXPECT_EQ(6, rt::reg_query_value(0, "D:\\Games\\Mod\\VUQ.exe", &type, nullptr, &size));
    rt::reg_close_key(key);
    EXPECT_EQ(6, rt::reg_query_value(key, "D:\\Games\\Mod\\VUQ.exe", &type, nullptr, &size));
}

TEST_F(HostFolder, RegistryKeysOpenFromOpenKeys) {
    rt::host::reg_set_text(rt::kHkeyCurrentUser, "Software\\VUQ\\Client", "Theme", "1");
    rt::RegKey software = 0, client = 0;
    ASSERT_EQ(rt::kErrorSuccess, rt::reg_open_key(rt::kHkeyCurrentUser, "Software", &software));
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
    EXPECT_EQ(std::nullopt, rt::host::reg_get_text(rt::kHkeyCurrentUser, kLayers, "a"));
    rt::host::reg_set_text(rt::kHkeyCurrentUser, kLayers, "a", "one");
    rt::host::reg_set_text(rt::kHkeyCurrentUser, kLayers, "A", "two");   // the same value
    EXPECT_EQ(Text("two"), rt::host::reg_get_text(rt::kHkeyCurrentUser, kLayers, "a"));
    EXPECT_EQ(std::nullopt, rt::host::reg_get_text(rt::kHkeyLocalMachine, kLayers, "a"));
    EXPECT_TRUE(rt::host::reg_delete_value(rt::kHkeyCurrentUser, kLayers, "A"));
    EXPECT_FALSE(rt::host::reg_delete_value(rt::kHkeyCurrentUser, kLayers, "A"));
    EXPECT_EQ(std::nullopt, rt::host::reg_get_text(rt::kHkeyCurrentUser, kLayers, "a"));
    rt::RegKey key = 0;
    EXPECT_EQ(rt::kErrorSuccess, rt::reg_open_key(rt::kHkeyCurrentUser, kLayers, &key));   // the key stays
    rt::host::reg_clear();
    EXPECT_EQ(rt::kErrorFileNotFound, rt::reg_open_key(rt::kHkeyCurrentUser, kLayers, &key));
}

TEST_F(HostFolder, RegistryInAFileOutlivesAReset) {
    const std::string file = (dir.parent_path() / (dir.filename().string() + ".registry")).string();
    rt::host::set_registry_file(file);
    rt::host::reg_set_text(rt::kHkeyCurrentUser, kLayers, "D:\\Games\\Mod\\VUQ.exe", "WIN98 \"q\"\n\x81\x5C");
    rt::host::reset();   // back to an empty in-memory registry
    EXPECT_EQ(std::nullopt, rt::host::reg_get_text(rt::kHkeyCurrentUser, kLayers, "D:\\Games\\Mod\\VUQ.exe"));
    rt::host::set_registry_file(file);   // a later run of the program
    EXPECT_EQ(Text("WIN98 \"q\"\n\x81\x5C"),
              rt::host::reg_get_text(rt::kHkeyCurrentUser, kLayers, "d:\\games\\mod\\vuq.exe"));
    rt::host::reset();
    fs::remove(file);
}

// --- commands ----------------------------------------------------------------------

TEST_F(HostFolder, CommandsAreRecordedAndStarted) {
    EXPECT_TRUE(rt::run_command("cmd /c start setres.dll b16", false, rt::kShowHidden));
    EXPECT_TRUE(rt::run_command("VUQ.exe -SPAWN", true));
    ASSERT_EQ(2u, rt::host::commands().size());
    EXPECT_EQ("cmd /c start setres.dll b16", rt::host::commands()[0].line);
    EXPECT_FALSE(rt::host::commands()[0].wait);
    EXPECT_EQ(rt::kShowHidden, rt::host::commands()[0].show_style);
    EXPECT_TRUE(rt::host::commands()[1].wait);
    EXPECT_EQ(rt::kShowNormal, rt::host::commands()[1].show_style);

    rt::host::on_command([](const rt::host::Command& c) { return c.line != "missing.exe"; });
    EXPECT_FALSE(rt::run_command("missing.exe", true));
    EXPECT_TRUE(rt::run_command("other.exe", true));
    EXPECT_EQ(4u, rt::host::commands().size());   // recorded, started or not
    rt::host::clear_commands();
    EXPECT_TRUE(rt::host::commands().empty());
}

TEST(ProgramArgs, SplitAsAWindowsProgramSeesThem) {
    struct Case {
        const char* line;
        std::vector<Text> args;
    };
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

class SimulatedCmd : public HostFolder {
protected:
    void SetUp() override {
        HostFolder::SetUp();
        rt::host::on_command(rt::host::simulated_cmd);
    }
    std::optional<Text> layer(const char* name = "D:\\Games\\Mod\\VUQ.exe") {
        return rt::host::reg_get_text(rt::kHkeyCurrentUser, kLayers, name);
    }
    static Text add(const Text& data_part) {
        return Text("cmd /creg add \"HKCU\\") + kLayers + "\" /v \"D:\\Games\\Mod\\VUQ.exe\" /f /t REG_SZ /d " + data_part;
    }
};

TEST_F(SimulatedCmd, RegAddTakesTheDataAsRegSeesIt) {
    struct Case {
        Text data_part;                 // what follows /d
        std::optional<Text> stored;     // nullopt: reg refuses, value unchanged
    };
    const Case cases[] = {
        {"\"DWM8And16BitMitigation 16BITCOLOR \"WIN7RTM", Text("DWM8And16BitMitigation 16BITCOLOR WIN7RTM")},
        {"\"A B \"", Text("A B ")},
        {"WIN98", Text("WIN98")},
        {"\"\"", Text("")},
        {"WIN98 16BITCOLOR", std::nullopt},           // an argument too many
        {"\"WIN98\" extra", std::nullopt},
    };
    for (const Case& c : cases) {
        rt::host::reg_set_text(rt::kHkeyCurrentUser, kLayers, "D:\\Games\\Mod\\VUQ.exe", "before");
        EXPECT_TRUE(rt::run_command(add(c.data_part), true, rt::kShowHidden));
        EXPECT_EQ(c.stored ? c.stored : Text("before"), layer()) << c.data_part;
    }
}

TEST_F(SimulatedCmd, RegAddAndDeleteVariants) {
    struct Case {
        Text line;
        std::optional<Text> after;   // the value afterwards; it is "before" at the start
    };
    const Text key = Text("\"HKCU\\") + kLayers + "\"";
    const Case cases[] = {
        {"cmd /creg delete " + key + " /v \"D:\\Games\\Mod\\VUQ.exe\" /f", std::nullopt},
        {"cmd /c reg delete " + key + " /v \"d:\\games\\mod\\vuq.exe\" /f", std::nullopt},
        {"CMD /C REG DELETE " + key + " /V \"D:\\Games\\Mod\\VUQ.exe\" /F", std::nullopt},
        {"cmd /creg delete " + key + " /v \"D:\\Games\\Mod\\VUQ.exe\"", Text("before")},   // would ask first
        {"cmd /creg delete " + key + " /v \"other.exe\" /f", Text("before")},
        {"cmd /creg add " + key + " /v \"D:\\Games\\Mod\\VUQ.exe\" /t REG_SZ /d X", Text("before")},   // no /f: asks
        {"cmd /creg add \"HKEY_CURRENT_USER\\" + Text(kLayers) + "\" /v \"D:\\Games\\Mod\\VUQ.exe\" /d X /f", Text("X")},
        {"cmd /creg add \"HKXX\\" + Text(kLayers) + "\" /v \"D:\\Games\\Mod\\VUQ.exe\" /d X /f", Text("before")},
        {"cmd /creg add " + key + " /v \"D:\\Games\\Mod\\VUQ.exe\" /d X /d Y /f", Text("before")},
        {"cmd /creg add " + key + " /v \"D:\\Games\\Mod\\VUQ.exe\" /t REG_FOO /d X /f", Text("before")},
        {"cmd /c echo reg add " + key + " /v \"D:\\Games\\Mod\\VUQ.exe\" /d X /f", Text("before")},
        {"reg add " + key + " /v \"D:\\Games\\Mod\\VUQ.exe\" /d X /f", Text("before")},   // not through cmd
    };
    for (const Case& c : cases) {
        rt::host::reg_set_text(rt::kHkeyCurrentUser, kLayers, "D:\\Games\\Mod\\VUQ.exe", "before");
        EXPECT_TRUE(rt::run_command(c.line, true, rt::kShowHidden)) << c.line;
        EXPECT_EQ(c.after, layer()) << c.line;
    }
}

TEST_F(SimulatedCmd, RegAddOtherTypes) {
    EXPECT_TRUE(rt::run_command("cmd /c reg add HKCU\\Software\\VUQ /v Count /t REG_DWORD /d 0x10 /f", true));
    rt::RegKey key = 0;
    ASSERT_EQ(rt::kErrorSuccess, rt::reg_open_key(rt::kHkeyCurrentUser, "Software\\VUQ", &key));
    uint32_t type = 0, size = 8;
    unsigned char buf[8] = {};
    EXPECT_EQ(rt::kErrorSuccess, rt::reg_query_value(key, "Count", &type, buf, &size));
    EXPECT_EQ(rt::kRegDword, type);
    ASSERT_EQ(4u, size);
    EXPECT_EQ(0, std::memcmp(buf, "\x10\0\0\0", 4));
    rt::reg_close_key(key);
}

TEST_F(SimulatedCmd, DelRemovesMatchingFilesOfTheCurrentFolder) {
    const char* files[] = {"ddraw.dll", "DDRAW.INI", "ddraw", "ddraw_old.dll", "myddraw.dll", "Sub/ddraw.dll"};
    for (const char* f : files) put(f, "x");
    fs::create_directories(dir / "ddraw.d");   // a folder: left alone
    EXPECT_TRUE(rt::run_command("cmd /c del ddraw.*", true, rt::kShowHidden));
    EXPECT_FALSE(fs::exists(dir / "ddraw.dll"));
    EXPECT_FALSE(fs::exists(dir / "DDRAW.INI"));
    EXPECT_FALSE(fs::exists(dir / "ddraw"));   // "name.*" takes a name without extension too
    EXPECT_TRUE(fs::exists(dir / "ddraw_old.dll"));
    EXPECT_TRUE(fs::exists(dir / "myddraw.dll"));
    EXPECT_TRUE(fs::exists(dir / "Sub/ddraw.dll"));
    EXPECT_TRUE(fs::exists(dir / "ddraw.d"));

    struct Case {
        const char* line;
        const char* file;
        bool stays;
    };
    const Case cases[] = {
        {"cmd /c del /f /q SUB\\DDRAW.DLL", "Sub/ddraw.dll", false},
        {"cmd /c del \"my*.dll\"", "myddraw.dll", false},
        {"cmd /c del ddraw_ol?.dll", "ddraw_old.dll", false},
        {"cmd /c del *.txt", "keep.dat", true},
        {"cmd /c del C:\\keep.dat", "keep.dat", true},
    };
    put("keep.dat", "x");
    for (const Case& c : cases) {
        put(c.file, "x");
        EXPECT_TRUE(rt::run_command(c.line, true, rt::kShowHidden)) << c.line;
        EXPECT_EQ(c.stays, fs::exists(dir / c.file)) << c.line;
    }
}

TEST_F(SimulatedCmd, OtherCommandsOnlyStart) {
    put("ddraw.dll", "x");
    EXPECT_TRUE(rt::run_command("cmd /c start setres.dll b16", false, rt::kShowHidden));
    EXPECT_TRUE(rt::run_command("Syringe.exe \"VUQ.exe\" -SPAWN", true));
    EXPECT_TRUE(rt::run_command("cmd /c echo del ddraw.*", true));
    EXPECT_TRUE(fs::exists(dir / "ddraw.dll"));
    EXPECT_EQ(3u, rt::host::commands().size());
}

// --- system and process ------------------------------------------------------------------

TEST_F(HostFolder, VersionAndCommandLine) {
    EXPECT_EQ(0x1DB10106u, rt::system_version());
    EXPECT_EQ(6u, rt::system_version() & 0xFF);
    EXPECT_EQ(1u, (rt::system_version() >> 8) & 0xFF);
    rt::host::set_version(0x23F00206);
    EXPECT_EQ(0x23F00206u, rt::system_version());

    EXPECT_TRUE(rt::command_args().empty());
    rt::host::set_command_line("\"D:\\Games\\Mod\\VUQClient.exe\" -win \"two words\"");
    EXPECT_EQ((rt::TextList{"-win", "two words"}), rt::command_args());

    rt::host::reset();
    EXPECT_EQ(0x1DB10106u, rt::system_version());
    EXPECT_TRUE(rt::command_args().empty());
}

TEST_F(HostFolder, ResetForgetsWhatATestSet) {
    rt::host::on_command([](const rt::host::Command&) { return false; });
    EXPECT_FALSE(rt::run_command("x.exe", true));
    rt::host::reg_set_text(rt::kHkeyCurrentUser, "Software\\VUQ", "k", "v");
    rt::host::set_version(5);
    rt::host::set_command_line("p.exe -a");
    rt::host::map_path("C:\\Elsewhere", dir.string());
    static int routine_runs = 0;
    rt::register_exit_routine([] { ++routine_runs; });

    rt::host::reset();
    rt::run_exit_routines();
    EXPECT_EQ(0, routine_runs);
    EXPECT_TRUE(rt::host::commands().empty());
    EXPECT_TRUE(rt::run_command("x.exe", true));   // no effect: started
    EXPECT_EQ(std::nullopt, rt::host::reg_get_text(rt::kHkeyCurrentUser, "Software\\VUQ", "k"));
    EXPECT_EQ(0x1DB10106u, rt::system_version());
    EXPECT_TRUE(rt::command_args().empty());
    EXPECT_FALSE(rt::file_exists("C:\\Elsewhere"));
    EXPECT_TRUE(rt::file_exists("D:\\Games\\Mod"));   // the game folder stays
}

std::vector<std::string> g_events;

TEST(Process, ReturnFromTheEntryRunsTheExitRoutines) {
    g_events.clear();
    rt::register_exit_routine([] { g_events.push_back("exit routine"); });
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
        rt::end_process(3);
        g_events.push_back("after end_process");
        return 0;
    });
    EXPECT_EQ(3, code);
    EXPECT_EQ((std::vector<std::string>{"entry", "exit routine"}), g_events);
    EXPECT_THROW(rt::end_process(4), rt::host::ProcessEnded);
}

}  // namespace
