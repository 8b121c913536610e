// The run time's text operations and random source.
#include <gtest/gtest.h>

#include <limits>

#include "rt/text.h"

using rt::Text;
using rt::TextList;

namespace {

// "啊" is B0 A1 in GBK; "獯" is AB 41 (its trail byte is 'A').
const Text kTrailA = "\xAB\x41";

TEST(TextTest, ChineseLiteralsAreGbkBytes) {
    const Text t = "知道了";
    EXPECT_EQ(t, Text("\xD6\xAA\xB5\xC0\xC1\xCB"));
}

TEST(TextTest, FindStepsOverDoubleByteCharacters) {
    struct Case {
        Text text, sought;
        bool ignore_case;
        int expected;
    } cases[] = {
        {"abc-WIN x", "-win", true, 4},
        {"abc-WIN x", "-win", false, -1},
        {"- win", "-win", true, -1},
        {kTrailA + "A", "A", false, 3},     // the trail byte of the first character is not a match
        {kTrailA, "A", false, -1},
        {"\xB0\xA1-win", "-win", true, 3},
        {"", "x", true, -1},
        {"abc", "", true, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::find_text(c.text, c.sought, c.ignore_case), c.expected) << c.text;
}

TEST(TextTest, ReplaceCutsEveryOccurrenceLeftToRight) {
    EXPECT_EQ(rt::replace_text(" -LOG -log x -logfile", " -log", ""), " xfile");
    EXPECT_EQ(rt::replace_text("aaaa", "aa", "b"), "bb");
    EXPECT_EQ(rt::replace_text("0.05", "0.", "", 1, 1, true), "05");
    EXPECT_EQ(rt::replace_text("X0.0.5", "0.", "", 1, 1, true), "X0.5");
    EXPECT_EQ(rt::replace_text(kTrailA + "A", "A", "z"), kTrailA + "z");
    EXPECT_EQ(rt::replace_text("-Log", "-log", "", 1, -1, true), "-Log");   // case-sensitive leaves it
}

TEST(TextTest, SplitKeepsEmptyPiecesButTheTrailingOne) {
    struct Case {
        Text text;
        TextList expected;
    } cases[] = {
        {"知道了*", {"知道了"}},
        {"执意这样做*手滑了", {"执意这样做", "手滑了"}},
        {"41,42,,,", {"41", "42", "", ""}},
        {",41,", {"", "41"}},
        {",", {""}},
        {"", {}},
        {"800*600*16", {"800", "600", "16"}},
        {"\xB0,1,2", {"\xB0,1", "2"}},   // a ',' right after a lead byte belongs to it
    };
    for (const Case& c : cases) EXPECT_EQ(rt::split_text(c.text, c.text.find('*') != Text::npos ? "*" : ","), c.expected) << c.text;
}

TEST(TextTest, TextToIntegerReadsLeadingDigitsOnly) {
    struct Case {
        Text text;
        int32_t expected;
    } cases[] = {
        {"0.75", 0}, {"12abc", 12}, {"  -3", -3}, {"+7", 7}, {"", 0}, {"abc", 0},
        {".7", 0}, {"1.9", 1}, {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
        {"\xA3\xB1\xA3\xB0\xA3\xB0\xA3\xB0", 1000},   // full-width 1000
        {"\xA3\xAD\xA3\xB5", -5},                     // full-width minus and five
        {"\xA1\xA1" "42", 42},                        // full-width blank before the digits
        {"2147483647", 2147483647}, {"2147483648", 2147483647},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::text_to_int(c.text), c.expected) << c.text;
}

TEST(TextTest, RemoveBlanksTakesFullWidthBlanksToo) {
    EXPECT_EQ(rt::remove_blanks(" 41 , 42 ,"), "41,42,");
    EXPECT_EQ(rt::remove_blanks("4\xA1\xA1" "1,"), "41,");
    EXPECT_EQ(rt::remove_blanks("\t41"), "\t41");
    EXPECT_EQ(rt::remove_blanks("\xB0 x"), "\xB0 x");   // the blank is the trail byte here
}

TEST(TextTest, BytesToTextStopsAtTheFirstZero) {
    EXPECT_EQ(rt::bytes_to_text(rt::Bytes{'a', 'b', 0, 'c'}), "ab");
    EXPECT_EQ(rt::bytes_to_text(rt::Bytes{'a', 'b'}), "ab");
    EXPECT_EQ(rt::text_to_bytes("abc").size(), 3u);
}

TEST(TextTest, CommandLineSkipsTheProgramAndUnquotes) {
    struct Case {
        Text line;
        TextList expected;
    } cases[] = {
        {"\"C:\\Games\\Mod\\VUQClient.exe\" -win  -log", {"-win", "-log"}},
        {"VUQClient.exe \"a b\" c", {"a b", "c"}},
        {"VUQClient.exe", {}},
        {"\"C:\\a b\\x.exe\"\t-speedcontrol\r\n", {"-speedcontrol"}},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::split_command_line(c.line), c.expected) << c.line;
}

// The two double-byte rules part on 0x80 and 0xFF: the text operations take
// them as lead bytes, code page 936 as characters of their own.
TEST(DoubleByteTest, TheTwoRulesPartOnlyOn0x80And0xFF) {
    for (int b = 0; b < 256; ++b) {
        const unsigned char c = static_cast<unsigned char>(b);
        EXPECT_EQ(rt::is_text_lead_byte(c), b >= 0x80) << b;
        EXPECT_EQ(rt::is_cp936_lead_byte(c), b >= 0x81 && b <= 0xFE) << b;
    }
    struct Case {
        Text text;
        std::size_t at, width;
    } cases[] = {
        {"\xB0\xA1", 0, 2}, {"\x80\x5C", 0, 2}, {"\xFF" "a", 0, 2},
        {"a\xB0", 1, 1},    // a lead byte at the end stands alone
        {"a\xB0", 0, 1},    {"\x7F" "a", 0, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::text_char_width(c.text, c.at), c.width) << c.text << " @" << c.at;
}

TEST(DoubleByteTest, SplitPathNeverCutsAtATrailByte) {
    struct Case {
        Text path;
        const char* separators;
        TextList expected;
    } cases[] = {
        {"D:\\Games\\Mod", "\\/", {"D:", "Games", "Mod"}},
        {"a/b\\c", "\\/", {"a", "b", "c"}},
        {"a/b\\c", "\\", {"a/b", "c"}},
        {"\\\\srv\\x\\", "\\", {"", "", "srv", "x", ""}},   // every empty piece is kept
        {"", "\\", {""}},
        {"\x81\x5C\\x", "\\", {"\x81\x5C", "x"}},            // 81 5C ends in the byte of '\'
        {"\xB1\xED\\\xD7\xC0\x5C", "\\", {"\xB1\xED", "\xD7\xC0", ""}},
        {"\x80\\x", "\\", {"\x80", "x"}},                    // 0x80 and 0xFF stand alone in code page 936
        {"\xFF\\x", "\\", {"\xFF", "x"}},
        {"x\x81", "\\", {"x\x81"}},                          // a lead byte at the end stands alone
        {"x\x81\\", "\\", {"x\x81\\"}},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::split_path(c.path, c.separators), c.expected) << c.path;
}

// A text goes to the system in whole characters: it ends at its first zero
// byte, and a last lead byte without its trail byte goes (the system would
// take the end marker for the trail and read on past the text).
TEST(DoubleByteTest, TextsForTheSystemEndInWholeCharacters) {
    struct Case {
        Text text, expected;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"\xDE", ""},                              // the plain-text name 指挥官 as read: one lead byte
        {"a\xB0", "a"},
        {"\xB0\xA1", "\xB0\xA1"},                  // 啊
        {"\xB0\xA1\xB0", "\xB0\xA1"},
        {"\xB0\xB0\xB0", "\xB0\xB0"},              // the second B0 is a trail byte, the third stands alone
        {"\xB0\xB0\xB0\xB0", "\xB0\xB0\xB0\xB0"},
        {kTrailA + "\xAB", kTrailA},
        {"a\x80", "a\x80"},                          // 0x80 and 0xFF are characters of their own
        {"a\xFF", "a\xFF"},
        {Text("ab\0cd", 5), "ab"},                   // the system sees up to the first zero
        {Text("a\xB0\0\xA1", 4), "a"},
        {Text("\xB0\xA1\0", 3), "\xB0\xA1"},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::whole_characters(c.text), c.expected) << c.text;
}

TEST(DoubleByteTest, CharacterStartStepsBackOutOfADoubleByteCharacter) {
    struct Case {
        Text text;
        std::size_t pos, start;
    } cases[] = {
        {"ab", 1, 1},
        {"\xB0\xA1", 0, 0}, {"\xB0\xA1", 1, 0}, {"\xB0\xA1", 2, 2},
        {"a\xB0\xA1" "b", 2, 1}, {"a\xB0\xA1" "b", 3, 3},
        {"\xB0\xB0\xB0", 1, 0}, {"\xB0\xB0\xB0", 2, 2}, {"\xB0\xB0\xB0", 3, 3},   // a lone lead byte at the end
        {kTrailA, 1, 0},
        {"\x80\x80", 1, 1},                          // 0x80 stands alone in code page 936
        {"ab", 7, 7},                                // past the end: as it is
    };
    for (const Case& c : cases)
        EXPECT_EQ(rt::character_start(c.text, c.pos), c.start) << c.text << " @" << c.pos;
}

// Each part is taken modulo 256, as the system's RGB macro does; constexpr,
// so that a part which overflowed the arithmetic would not even compile.
TEST(TextTest, RgbTakesEachPartModulo256) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        int32_t colour, expected;
    } cases[] = {
        {rt::rgb(0, 0, 0), 0},
        {rt::rgb(1, 2, 3), 0x030201},
        {rt::rgb(235, 240, 250), 235 + 256 * 240 + 65536 * 250},
        {rt::rgb(255, 255, 255), 0xFFFFFF},
        {rt::rgb(256, 0, 0), 0},
        {rt::rgb(0, 40000, 0), (40000 % 256) << 8},
        {rt::rgb(0, 0, 40000), (40000 % 256) << 16},
        {rt::rgb(-1, 0, 0), 0xFF},
        {rt::rgb(0, 0, -1), 0xFF0000},
        {rt::rgb(kMax, kMax, kMax), 0xFFFFFF},
        {rt::rgb(kMin, kMin, kMin), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.colour, c.expected);
    static_assert(rt::rgb(kMax, kMax, kMax) == 0xFFFFFF, "no overflow");
}

TEST(RandomTest, SameSequenceOnEveryStart) {
    rt::random_reset();
    // The classic 15-bit generator started from 1.
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int e : expected) EXPECT_EQ(rt::random_next(), e);
    rt::random_reset();
    EXPECT_EQ(rt::random_int(0, 255), 41);
    EXPECT_EQ(rt::random_int(1, 5), 1 + 18467 % 5);
    EXPECT_EQ(rt::random_int(1, 13), 1 + 6334 % 13);
}

}  // namespace
