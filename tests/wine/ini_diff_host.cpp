// The host half of the settings-file comparison: every case in
// tests/ini_cases runs through the host services (settings_read /
// settings_write on a mapped game folder) and must print exactly what the
// system's profile functions printed under Wine (NAME.expected).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <sstream>
#include <string>
#include <vector>

#include "ini_diff_case.h"
#include "ini_engine.h"
#include "rt/host.h"
#include "rt/services.h"

namespace fs = std::filesystem;

namespace {

// Folder holding the cases, named by the VUQ_INI_CASES macro; each case is a NAME.txt with its
// recorded NAME.expected beside it.
const fs::path kCases = VUQ_INI_CASES;

// Reads the whole file as raw bytes, so CR bytes and high bytes reach the comparison untouched; a
// file that cannot be opened gives an empty string, not an error.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each .txt stem in the case folder becomes one test; the directory_iterator overload without an
// error_code throws if the folder is absent.
std::vector<std::string> case_names() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(kCases))
        if (e.path().extension() == ".txt") names.push_back(e.path().stem().string());
    // Directory order is unspecified, so sorting keeps the test order the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

// The host half behind ini_diff::Side: prepare builds a fresh game folder for a case, read and
// write go through the host services, and file_bytes reports what ended up on disk.
class HostSide : public ini_diff::Side {
public:
    explicit HostSide(fs::path folder) : folder_(std::move(folder)) {}

    bool prepare(const ini_diff::Case& c, std::string* error) override {
        // Wiping the folder and resetting the host before every case keeps one case's file or host
        // state out of the next.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        rt::host::reset();
        rt::host::set_game_folder(folder_.string());
        // A missing_folder case aims into a subfolder that is never created inside the freshly
        // emptied folder, so the services meet a path whose directory does not exist.
        path_ = c.missing_folder ? "D:\\Games\\Mod\\no such folder\\Case.ini" : "D:\\Games\\Mod\\Case.ini";
        // The start file goes in through the same service path the reads use; with has_file false
        // no file exists at all, which is a different case from an empty file.
        if (c.has_file && !rt::write_file(path_, rt::Bytes(c.initial.begin(), c.initial.end()))) {
            *error = "cannot write the start file";
            return false;
        }
        return true;
    }
    std::string read(const ini_diff::Step& s, long* count) override {
        std::string v = rt::settings_read(path_, s.section, s.key, s.text);
        // The service gives the text; the function's count comes from the
        // engine behind it, fed the same file.
        std::size_t n = 0;
        std::string bytes;
        // The engine is fed the file exactly as it stands on disk after all earlier steps.
        const bool present = file_bytes(&bytes);
        const bool folder = rt::file_exists(path_.substr(0, path_.rfind('\\')));
        namespace ini = rt::host::ini;
        // File there gives kPresent; file absent but its folder there gives kMissing; both absent
        // gives kUnusable. For a missing_folder case the folder part is everything before the last
        // backslash, "D:\Games\Mod\no such folder", which was never made, so the state is
        // kUnusable.
        const ini::FileState st = present ? ini::FileState::kPresent
                                  : folder ? ini::FileState::kMissing
                                           : ini::FileState::kUnusable;
        std::string again = ini::read_value(st, rt::Bytes(bytes.begin(), bytes.end()), s.section, s.key, s.text,
                                            rt::kSettingsValueCap + 1, &n);
        // EXPECT rather than ASSERT, so the case keeps running and its output is still compared
        // with the Wine record.
        EXPECT_EQ(v, again) << "the service and its engine disagree at line " << s.line;
        *count = static_cast<long>(n);
        return v;
    }
    bool write(const ini_diff::Step& s) override { return rt::settings_write(path_, s.section, s.key, s.text); }
    // Returning false when the file is absent lets the caller tell no file from an empty file.
    bool file_bytes(std::string* bytes) override {
        if (!rt::file_exists(path_)) return false;
        rt::Bytes b = rt::read_file(path_);
        bytes->assign(b.begin(), b.end());
        return true;
    }

private:
    fs::path folder_;
    rt::Text path_;
};

class IniCase : public ::testing::TestWithParam<std::string> {};

TEST_P(IniCase, HostEngineGivesWhatWineGave) {
    const std::string name = GetParam();
    ini_diff::Case c;
    std::string error;
    ASSERT_TRUE(ini_diff::parse_case(slurp(kCases / (name + ".txt")), &c, &error)) << error;
    const fs::path expected_path = kCases / (name + ".expected");
    // Without a recorded file there is nothing to compare against, so the case stops here.
    ASSERT_TRUE(fs::exists(expected_path)) << "no recorded Wine output for " << name
                                           << " (tests/wine/ini_diff_record.sh makes it)";
    // The process id in the folder name keeps concurrent runs of this binary out of each other's
    // folders.
    HostSide side(fs::temp_directory_path() / ("vuq_ini_diff_" + std::to_string(::getpid())));
    const std::string out = ini_diff::run_case(c, side);
    fs::remove_all(fs::temp_directory_path() / ("vuq_ini_diff_" + std::to_string(::getpid())));
    // first_difference gives an empty string when both outputs match, otherwise a description
    // naming the first differing line.
    EXPECT_EQ("", ini_diff::first_difference(slurp(expected_path), out)) << "case " << name;
}

// The case stem becomes the test name, so stems must be valid gtest parameter names: letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, IniCase, ::testing::ValuesIn(case_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The case reader itself: a case that says something else than meant would
// make the comparison worthless.
TEST(IniCaseFormat, PiecesRepeatsAndEscapes) {
    ini_diff::Case c;
    std::string error;
    // The file directive glues its pieces: "[A]\r\n", then "k=", then "x" three times, then the
    // escaped bytes, giving the initial text checked below.
    ASSERT_TRUE(ini_diff::parse_case("# note\n"
                                     "file \"[A]\\r\\n\" \"k=\"\"x\"*3\"\\xD6\\xAA\\\\\\\"\\t\\n\"\n"
                                     "read \"A\" \"k\" \"\"\n"
                                     "write \"A\" \"k\" \"v\"*2\n",
                                     &c, &error))
        << error;
    EXPECT_TRUE(c.has_file);
    EXPECT_EQ("[A]\r\nk=xxx\xD6\xAA\\\"\t\n", c.initial);
    ASSERT_EQ(2u, c.steps.size());
    // Lines are counted from the first line of the case text, the note included: note 1, file 2,
    // read 3.
    EXPECT_EQ(3, c.steps[0].line);
    EXPECT_EQ("", c.steps[0].text);
    EXPECT_EQ(ini_diff::Step::kWrite, c.steps[1].kind);
    EXPECT_EQ("vv", c.steps[1].text);
}

TEST(IniCaseFormat, RejectsBrokenLines) {
    const char* broken[] = {
        "read \"A\" \"k\"\n",              // too few arguments
        "read \"A\" \"k\" \"d\" \"e\"\n",  // too many
        "read \"A\" \"k\" \"d\n",          // unterminated
        "read \"A\" \"k\" \"\\x4\"\n",     // short hex escape
        "read \"A\" \"k\" \"\\q\"\n",      // unknown escape
        "read \"A\" \"k\" \"d\"*\n",       // count missing
        "read \"A\" \"k\" \"d\"x\n",       // text glued to a quote
        "fetch \"A\"\n",                   // unknown directive
        "read \"A\" \"k\" \"d\"\nfile \"x\"\n",   // file after a step
        "file \"x\"\nnofolder\n",          // both
    };
    // Every broken text must be rejected and must come with a message saying why.
    for (const char* text : broken) {
        ini_diff::Case c;
        std::string error;
        EXPECT_FALSE(ini_diff::parse_case(text, &c, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(IniCaseFormat, QuotingReadsBackToTheSameBytes) {
    // The samples cover a NUL byte, control and high bytes, a quote and a backslash, and runs of
    // one byte, which the case format can also write with *N.
    const std::string samples[] = {
        std::string("plain"), std::string("A", 1) + std::string(20, 'B') + "\r\n",
        std::string("\x00\x01\x7F\x80\xFF\"\\", 7), std::string(9, '\n') + "x",
    };
    for (const std::string& s : samples) {
        // The quoted form may come out as several adjacent pieces; placed after file, they read
        // back as one text.
        std::string line = "x " + ini_diff::quote(s, true);
        // A split quote is several arguments: glue them as a file line does.
        ini_diff::Case c;
        std::string error;
        ASSERT_TRUE(ini_diff::parse_case("file " + line.substr(2) + "\n", &c, &error)) << error << " " << line;
        EXPECT_EQ(s, c.initial) << line;
    }
}

TEST(IniCaseFormat, FirstDifferenceNamesTheLine) {
    // Equal outputs give an empty result; a difference names the one-based output line and shows
    // the expected and the actual text.
    EXPECT_EQ("", ini_diff::first_difference("a\nb\n", "a\nb\n"));
    const std::string d = ini_diff::first_difference("a\nb\nc\n", "a\nx\nc\n");
    EXPECT_NE(std::string::npos, d.find("output line 2")) << d;
    EXPECT_NE(std::string::npos, d.find("expected: b")) << d;
    EXPECT_NE(std::string::npos, d.find("actual:   x")) << d;
    // An actual output with an extra line also counts as a difference.
    EXPECT_NE("", ini_diff::first_difference("a\n", "a\nb\n"));
}

}  // namespace
