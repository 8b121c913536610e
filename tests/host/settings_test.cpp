// The resolution, the volumes and the player name in ra2md.ini.
#include "game_folder.h"

namespace {

// Adds nothing to GameFolder and only gives these tests their own suite name.
class SettingsTest : public GameFolder {};

// Pins how a stored ScoreVolume text becomes a slider position: "1" and "10" both give 10, "0.5"
// gives 5, "0.05" gives 5, "0.75" gives 10, "1.0" gives 1, ".5" and an empty value give 0, and a
// missing key gives 5.
TEST_F(SettingsTest, VolumeTexts) {
    const struct {
        const char* stored;   // nullptr: no key
        int slider;
    } cases[] = {
        {"1", 10}, {"10", 10}, {"0.5", 5}, {"0.0", 0}, {"0.75", 10}, {"0.05", 5},
        {"1.0", 1}, {".5", 0}, {"", 0}, {nullptr, 5},
    };
    // TearDown then SetUp reset the fixture, so each case starts from a fresh folder and fresh
    // host state rather than from the last case's file and window.
    for (const auto& k : cases) {
        TearDown();
        SetUp();
        // A missing key is written as an empty settings text, so the file has no Audio section at
        // all instead of an empty ScoreVolume.
        complete_folder(k.stored ? std::string("[Audio]\r\nScoreVolume=") + k.stored + "\r\n" : "");
        run();
        // A null char* must not be streamed into the failure message, so "(missing)" names that
        // case.
        EXPECT_EQ(ui::position(c("ScoreVolume")), k.slider) << (k.stored ? k.stored : "(missing)");
    }
}

// Without an Audio section the sliders show 5, 5 and 6, and start-up writes no volume key back;
// the ini helper returns "<missing>" for an absent key.
TEST_F(SettingsTest, NoAudioSectionShowsTheDefaultsAndWritesNothing) {
    complete_folder("[Video]\r\nScreenWidth=800\r\nScreenHeight=600\r\n");
    run();
    EXPECT_EQ(ui::position(c("ScoreVolume")), 5);
    EXPECT_EQ(ui::position(c("SoundVolume")), 5);
    EXPECT_EQ(ui::position(c("VoiceVolume")), 6);
    EXPECT_EQ(ini("Audio", "ScoreVolume"), "<missing>");
    // The Screen box joins the stored width and height with '*'.
    EXPECT_EQ(ui::text(c("Screen")), "800*600");
}

// Slider position p is stored as "0.p", except that 10 gives "1" and 0 gives "0.0" (position 3
// gives "0.3"). The cases share one session, and message_loop after each slide lets the handler
// write before the file is read.
TEST_F(SettingsTest, MovingASliderStoresItsVolume) {
    complete_folder();
    run();
    const struct { const char* slider; int pos; const char* stored; } cases[] = {
        {"ScoreVolume", 10, "1"}, {"ScoreVolume", 3, "0.3"}, {"ScoreVolume", 0, "0.0"},
        {"SoundVolume", 7, "0.7"}, {"VoiceVolume", 4, "0.4"},
    };
    for (const auto& k : cases) {
        rt::host::slide("main", k.slider, k.pos);
        ui::message_loop();
        EXPECT_EQ(ini("Audio", k.slider), k.stored) << k.slider << " " << k.pos;
    }
    // None of these moves opens a box; VoiceVolume 4 is included to show that only 0 asks.
    EXPECT_TRUE(rt::host::boxes_seen().empty()) << "only a voice volume of 0 asks";
}

// A stored value that the slider cannot show is drawn at 10, but loading does not write it back,
// so "0.75" stays in the file until the slider moves.
TEST_F(SettingsTest, StoredOutOfRangeVolumeIsKeptUntilMoved) {
    complete_folder("[Audio]\r\nScoreVolume=0.75\r\n");
    run();
    EXPECT_EQ(ui::position(c("ScoreVolume")), 10);
    EXPECT_EQ(ini("Audio", "ScoreVolume"), "0.75");
}

// Sliding VoiceVolume to 0 asks first. Button 1 keeps 0 and stores "0.0". Button 2, closing the
// box, or letting its ten-second countdown run out all move the slider to 1 and store "0.1". Every
// answer also records exactly one start of cmd /c cls that is not waited for.
TEST_F(SettingsTest, VoiceVolumeZeroAsksFirst) {
    const struct {
        const char* what;
        std::function<void()> answer;
        int slider;
        const char* stored;
    } cases[] = {
        {"insist", [] { rt::host::press_box_button(1); }, 0, "0.0"},
        {"slipped", [] { rt::host::press_box_button(2); }, 1, "0.1"},
        {"closed", [] { rt::host::close_box(); }, 1, "0.1"},
        {"timed out", [] { rt::host::wait(10000); }, 1, "0.1"},
    };
    for (const auto& k : cases) {
        TearDown();
        SetUp();
        complete_folder();
        run();
        rt::host::slide("main", "VoiceVolume", 0);
        k.answer();
        ui::message_loop();
        EXPECT_EQ(ui::position(c("VoiceVolume")), k.slider) << k.what;
        EXPECT_EQ(ini("Audio", "VoiceVolume"), k.stored) << k.what;
        // ASSERT rather than EXPECT, so events()[0] is never read from an empty list.
        ASSERT_EQ(rt::host::events().size(), 1u) << k.what;
        EXPECT_EQ(rt::host::events()[0].str(), "start [C:\\WINDOWS\\system32\\cmd.exe] cmd /c cls");
        EXPECT_FALSE(rt::host::events()[0].wait);
        // Same guard before boxes_seen()[0] is read.
        ASSERT_EQ(rt::host::boxes_seen().size(), 1u);
        const rt::host::BoxSeen& box = rt::host::boxes_seen()[0];
        EXPECT_EQ(box.title, "[提示] :");
        EXPECT_EQ(box.text, "请不要关闭语音提示");
        EXPECT_EQ(box.buttons, (rt::TextList{"执意这样做", "手滑了"}));
        // first_buttons_shown holds the captions as the box first appears: the countdown stands on
        // the second button.
        EXPECT_EQ(box.first_buttons_shown[1], "手滑了 (10秒)");
        EXPECT_TRUE(box.side_picture.empty());
    }
}

// Any voice volume above zero is stored at once, with no box and no host event.
TEST_F(SettingsTest, VoiceVolumeAboveZeroIsStoredWithoutAQuestion) {
    complete_folder();
    run();
    rt::host::slide("main", "VoiceVolume", 2);
    ui::message_loop();
    EXPECT_EQ(ini("Audio", "VoiceVolume"), "0.2");
    EXPECT_TRUE(rt::host::boxes_seen().empty());
    EXPECT_TRUE(rt::host::events().empty());
}

// The question comes only from a slider move: a zero loaded from the file sets the slider
// silently.
TEST_F(SettingsTest, SavedVoiceVolumeZeroAsksNothingAtStart) {
    complete_folder("[Audio]\r\nVoiceVolume=0.0\r\n");
    run();
    EXPECT_EQ(ui::position(c("VoiceVolume")), 0);
    EXPECT_TRUE(rt::host::boxes_seen().empty());
}

// Each case starts with an Audio section but no Video section, so the box first shows 1920*1080.
// "800*600*16" stores its first two pieces and drops the third. "1280" or "1280*" stores only the
// width, leaves the height key missing and shows 1280*1080. An empty paste stores nothing. " a *b"
// loses its blanks and is stored as it is, letters included.
TEST_F(SettingsTest, ResolutionTexts) {
    const struct {
        const char* what;
        std::function<void()> player;
        const char* width;
        const char* height;
        const char* shown;
    } cases[] = {
        {"picked", [] { rt::host::pick("main", "Screen", 5); }, "1024", "768", "1024*768"},
        {"three pieces", [] { rt::host::paste("main", "Screen", "800*600*16"); }, "800", "600", "800*600"},
        {"one piece", [] { rt::host::paste("main", "Screen", "1280"); }, "1280", "<missing>", "1280*1080"},
        {"trailing star", [] { rt::host::paste("main", "Screen", "1280*"); }, "1280", "<missing>", "1280*1080"},
        {"empty", [] { rt::host::paste("main", "Screen", ""); }, "<missing>", "<missing>", "1920*1080"},
        {"not numbers", [] { rt::host::paste("main", "Screen", " a *b"); }, "a", "b", "a*b"},
    };
    for (const auto& k : cases) {
        TearDown();
        SetUp();
        complete_folder("[Audio]\r\n");
        run();
        // Checking the start text first makes any later difference come from the player's action
        // alone.
        EXPECT_EQ(ui::text(c("Screen")), "1920*1080") << k.what;
        k.player();
        ui::message_loop();
        EXPECT_EQ(ini("Video", "ScreenWidth"), k.width) << k.what;
        EXPECT_EQ(ini("Video", "ScreenHeight"), k.height) << k.what;
        EXPECT_EQ(ui::text(c("Screen")), k.shown) << k.what;
    }
}

// The player types a size key by key; after every key the handler writes
// the box back, and the caret stays where the player put it.
TEST_F(SettingsTest, ASizeTypedKeyByKeyIsStoredAsTyped) {
    using rt::host::CaretMove;
    // The caret may be placed by select-all, by End then Shift+Home, or in an emptied box; each
    // way, typing 800*600 key by key ends with 800 and 600. In the last case the box holds
    // 1280*720 after the handler rewrote it, and Home then "1" gives 11280, which shows that the
    // rewrite left the caret at the start.
    const struct {
        const char* what;
        std::function<void()> before;   // where the player puts the caret first
        const char* typed;
        const char* width;
        const char* height;
    } cases[] = {
        {"over the whole text", [] { rt::host::caret("main", "Screen", CaretMove::SelectAll); }, "800*600", "800",
         "600"},
        {"End, Shift+Home", [] {
             rt::host::caret("main", "Screen", CaretMove::End);
             rt::host::caret("main", "Screen", CaretMove::SelectToHome);
         }, "800*600", "800", "600"},
        {"into the emptied box", [] {
             rt::host::caret("main", "Screen", CaretMove::SelectAll);
             rt::host::backspace("main", "Screen");
         }, "800*600", "800", "600"},
        {"a digit put in front after the box was rewritten", [] {
             rt::host::caret("main", "Screen", CaretMove::SelectAll);
             rt::host::type("main", "Screen", "1280*720");
             rt::host::caret("main", "Screen", CaretMove::Home);
         }, "1", "11280", "720"},
    };
    for (const auto& k : cases) {
        TearDown();
        SetUp();
        complete_folder("[Video]\r\nScreenWidth=1024\r\nScreenHeight=768\r\n");
        run();
        k.before();
        rt::host::type("main", "Screen", k.typed);
        ui::message_loop();
        EXPECT_EQ(ini("Video", "ScreenWidth"), k.width) << k.what;
        EXPECT_EQ(ini("Video", "ScreenHeight"), k.height) << k.what;
        // After every key the box equals width*height as stored, so box and file agree.
        EXPECT_EQ(ui::text(c("Screen")), rt::Text(k.width) + "*" + k.height) << k.what;
    }
}

// The player edits the size key by key: what the player deletes stays
// deleted while the box has the keyboard (a partial size stores only its
// width), and the box shows what the file holds once the player leaves it.
TEST_F(SettingsTest, EditingTheSizeKeyByKeyKeepsWhatThePlayerDeleted) {
    using rt::host::CaretMove;
    // Tracing "the height deleted": from 1024*768, the backspaces pass through 1024*76 and 1024*7,
    // which stores height 7. The box then shows 1024*, a partial size that stores only its width,
    // so height 7 stays; leaving the box rewrites it as 1024*7. "12" typed over a selection
    // likewise keeps 768 and shows 12*768 once the player leaves.
    const struct {
        const char* what;
        const char* stored;
        std::function<void()> player;
        const char* in_box;        // the box's text before the player leaves it
        const char* width;         // stored then
        const char* height;
        const char* after_leaving;
    } cases[] = {
        {"a new height", "[Video]\r\nScreenWidth=1024\r\nScreenHeight=768\r\n", [] {
             rt::host::caret("main", "Screen", CaretMove::End);
             rt::host::backspace("main", "Screen", 3);
             rt::host::type("main", "Screen", "600");
         }, "1024*600", "1024", "600", "1024*600"},
        {"a whole new size", "[Video]\r\nScreenWidth=1280\r\nScreenHeight=1024\r\n", [] {
             rt::host::caret("main", "Screen", CaretMove::End);
             rt::host::backspace("main", "Screen", 9);
             rt::host::type("main", "Screen", "800*600");
         }, "800*600", "800", "600", "800*600"},
        {"the height deleted", "[Video]\r\nScreenWidth=1024\r\nScreenHeight=768\r\n", [] {
             rt::host::caret("main", "Screen", CaretMove::End);
             rt::host::backspace("main", "Screen", 3);
         }, "1024*", "1024", "7", "1024*7"},
        {"a width typed over the size", "[Video]\r\nScreenWidth=1024\r\nScreenHeight=768\r\n", [] {
             rt::host::caret("main", "Screen", CaretMove::SelectAll);
             rt::host::type("main", "Screen", "12");
         }, "12", "12", "768", "12*768"},
    };
    for (const auto& k : cases) {
        // SCOPED_TRACE labels every failure in this iteration with the case name.
        SCOPED_TRACE(k.what);
        TearDown();
        SetUp();
        complete_folder(k.stored);
        run();
        k.player();
        rt::Text in_box = "<not seen>";
        // in_box starts as "<not seen>" so a failure shows if the action never ran. The text is
        // captured while the box still has the keyboard, before leave makes it show the file's
        // size.
        rt::host::act([&] { in_box = ui::text(c("Screen")); });
        rt::host::leave();
        ui::message_loop();
        EXPECT_EQ(in_box, k.in_box);
        EXPECT_EQ(ini("Video", "ScreenWidth"), k.width);
        EXPECT_EQ(ini("Video", "ScreenHeight"), k.height);
        EXPECT_EQ(ui::text(c("Screen")), k.after_leaving);
    }
}

// --- the player name ---------------------------------------------------------

TEST_F(SettingsTest, HandleReader) {
    // Handle holds each byte of the name as hex followed by ','. A missing key gives
    // "[New_Player]" and an empty value an empty name. Blanks, full-width ones included, are
    // removed first, and an empty piece ends the name ("41,,42," gives "A"). The cases agree with
    // keeping the low byte of each piece: 0x141 gives 'A', and a piece whose low byte is zero,
    // such as 100, ends the name as bytes_to_text does.
    const struct {
        const char* stored;   // nullptr: no key
        rt::Text name;
    } cases[] = {
        {nullptr, "[New_Player]"},
        {"41,42,", "AB"}, {"41,42", "AB"}, {" 41 , 42 ,", "AB"}, {"41,42,,,", "AB"}, {"4e,4F,", "NO"},
        {"41,,42,", "A"}, {",41,", ""}, {"100,", ""}, {"0041,", "A"}, {"141,", "A"},
        {"G,", "\xFE"}, {"1G,", "\x0E"},
        {"FFFFFFFFFFFFF,", "\xFF"}, {"FFFFFFFFFFFFFF,41,", ""},
        {"4\xA1\xA1" "1,42,", "AB"},
        {"B0,A1,", "\xB0\xA1"},
        {"", ""},
    };
    for (const auto& k : cases) {
        TearDown();
        SetUp();
        // Only the reader runs here, so the file is written directly instead of through
        // complete_folder.
        write("ra2md.ini", k.stored ? std::string("[MultiPlayer]\r\nHandle=") + k.stored + "\r\n" : "");
        EXPECT_EQ(launcher::read_player_name(), k.name) << (k.stored ? k.stored : "(missing)");
    }
}

// An empty piece reads as 0 and a piece with a non-hex digit as -2. Thirteen hex digits are exact,
// fourteen lose their low byte, and twenty give INT64_MIN. format_hex_byte writes upper case with
// no leading zero: 9 gives "9", 0xB0 gives "B0".
TEST_F(SettingsTest, HexPieces) {
    EXPECT_EQ(launcher::parse_hex_piece(""), 0);
    EXPECT_EQ(launcher::parse_hex_piece("ff"), 255);
    EXPECT_EQ(launcher::parse_hex_piece("G"), -2);
    EXPECT_EQ(launcher::parse_hex_piece("FFFFFFFFFFFFF"), 0xFFFFFFFFFFFFFLL);   // 13 digits: exact
    EXPECT_EQ(launcher::parse_hex_piece("FFFFFFFFFFFFFF") & 0xFF, 0);          // 14 digits lose the low bits
    EXPECT_EQ(launcher::parse_hex_piece("FFFFFFFFFFFFFFFFFFFF"), INT64_MIN);
    const struct { int value; const char* hex; } formats[] = {{0, "0"}, {9, "9"}, {15, "F"}, {16, "10"}, {0xB0, "B0"}, {255, "FF"}};
    for (auto f : formats) EXPECT_EQ(launcher::format_hex_byte(f.value), f.hex);
}

// Start-up writes no Handle key. Each pasted name, whether Chinese, blanks, a tab, DEL or a lone
// high byte pair, reads back byte for byte. Clearing the box stores an empty value rather than
// deleting the key, and typing AB afterwards stores "41,42,".
TEST_F(SettingsTest, TypedNamesRoundTripByteForByte) {
    complete_folder();
    run();
    EXPECT_EQ(ini("MultiPlayer", "Handle"), "<missing>") << "start-up stores nothing";
    const rt::Text names[] = {"AB", "玩家一号", "a b\t~\x7F", "\xFE\x40", ""};
    for (const rt::Text& name : names) {
        rt::host::paste("main", "Handle", name);
        ui::message_loop();
        EXPECT_EQ(launcher::read_player_name(), name);
    }
    EXPECT_EQ(ini("MultiPlayer", "Handle"), "") << "a cleared box stores an empty value";
    rt::host::type("main", "Handle", "AB");
    ui::message_loop();
    EXPECT_EQ(ini("MultiPlayer", "Handle"), "41,42,");
}

}  // namespace
