// The kit's rules as handlers see them, played on the host face.
#include <gtest/gtest.h>

#include "game_folder.h"

namespace {

// Each line gives a control's kind, its name, the group box it lies in ("-" for none), x, y, width
// and height, then key=value settings. r1 and r2 lie in box while r3 does not, which the radio and
// reachability cases rely on. The slider's min=20 and max=255 are the bounds the clamping case
// checks against.
const char kLayout[] = R"(
window kit 300 200
skin    sk    -    0 0 300 200 text="Kit"
timer   clock -    0 0 0 0 interval=1000
group   box   -    8 30 200 100 text="Group"
radio   r1    box  8 30 80 16 text="one"
radio   r2    box  8 50 80 16 text="two"
radio   r3    -    8 140 80 16 text="elsewhere"
check   tick  -    100 140 80 16 text="tick"
slider  vol   -    8 170 150 12 min=20 max=255 pos=200
edit    name  -    160 170 100 20
button  go    -    220 30 60 24 text="Go"
)";

// Counts handler calls on the seven player controls bound in SetUp. They all share one counting
// handler, so a count of 1 means exactly one event from any of them.
int g_events = 0;
// Counts calls of the handler bound under an empty control name, which runs once per opening of
// the window.
int g_created = 0;
int g_ticks = 0;
// Holds the host clock reading at each tick of clock, so cases compare exact beat times rather
// than a count.
std::vector<long long> g_tick_times;

class KitTest : public GameFolder {
  protected:
    // The counters are globals that outlive each case, so they are zeroed here after the base
    // set-up. The layout is added before any handler is bound to its window name.
    void SetUp() override {
        GameFolder::SetUp();
        ui::add_layout(kLayout);
        g_events = g_created = g_ticks = 0;
        g_tick_times.clear();
        for (const char* name : {"r1", "r2", "r3", "tick", "vol", "name", "go"})
            ui::bind("kit", name, [] { ++g_events; });
        ui::bind("kit", "", [] { ++g_created; });
        ui::bind("kit", "clock", [] { g_tick_times.push_back(rt::host::now_ms()); });
    }
    // With false the call returns the window at once. ModalWindowsNest passes true, where the call
    // returns only after the window is closed and then yields nullptr.
    ui::Window* open() { return ui::load_window("kit", false); }
};

// Only player actions reach handlers. Text, tick and slider position set by the program change the
// control but leave g_events at 0.
TEST_F(KitTest, ProgramWritesRaiseNoEvents) {
    ui::Window* w = open();
    ui::set_text(ui::ctl(w, "name"), "typed by the program");
    ui::set_checked(ui::ctl(w, "tick"), true);
    ui::set_position(ui::ctl(w, "vol"), 100);
    EXPECT_EQ(g_events, 0);
    EXPECT_EQ(ui::text(ui::ctl(w, "name")), "typed by the program");
}

TEST_F(KitTest, SliderClampsWrittenAndDraggedPositions) {
    ui::Window* w = open();
    ui::Ctl vol = ui::ctl(w, "vol");
    // Worked values against min=20 and max=255: 999 becomes 255, 0 and -5 become 20, and 128 stays
    // as written.
    const struct { int written, shown; } cases[] = {{999, 255}, {0, 20}, {-5, 20}, {128, 128}};
    for (auto c : cases) {
        ui::set_position(vol, c.written);
        EXPECT_EQ(ui::position(vol), c.shown);
    }
    // The drag is queued on the host and takes effect only when the message loop runs. It is
    // clamped like a write, to 255, but unlike the writes above it raises one event.
    rt::host::slide("kit", "vol", 1000);
    ui::message_loop();
    EXPECT_EQ(ui::position(vol), 255);
    EXPECT_EQ(g_events, 1);
}

TEST_F(KitTest, RadioClickClearsItsGroupButAProgramWriteDoesNot) {
    ui::Window* w = open();
    // After these writes r1, r2 and r3 are all ticked, since program writes leave the rest of a
    // group alone.
    ui::set_checked(ui::ctl(w, "r1"), true);
    ui::set_checked(ui::ctl(w, "r2"), true);   // a program write clears nothing
    ui::set_checked(ui::ctl(w, "r3"), true);
    EXPECT_TRUE(ui::checked(ui::ctl(w, "r1")));
    rt::host::click("kit", "r2");
    rt::host::click("kit", "r2");   // a click on a ticked box still raises
    ui::message_loop();
    // The clicks on r2 clear r1, which shares box with it, but not r3, which lies outside. Each of
    // the two clicks counts, giving 2.
    EXPECT_FALSE(ui::checked(ui::ctl(w, "r1")));
    EXPECT_TRUE(ui::checked(ui::ctl(w, "r2")));
    EXPECT_TRUE(ui::checked(ui::ctl(w, "r3"))) << "another group is left alone";
    EXPECT_EQ(g_events, 2);
}

TEST_F(KitTest, CheckBoxIsFlippedBeforeItsHandlerRuns) {
    // The handler is a lambda with no captures, so it can reach only static storage. Reading the
    // box from inside the handler shows whether the flip happened before the handler ran.
    static bool seen = false;
    ui::bind("kit", "tick", [] { seen = ui::checked(ui::ctl("kit", "tick")); });
    open();
    rt::host::click("kit", "tick");
    ui::message_loop();
    EXPECT_TRUE(seen);
}

// What the player cannot reach takes no action: a control disabled itself or
// through the group box it lies in, or inside a hidden group box. Once it is
// reachable again, the same action goes through.
TEST_F(KitTest, AControlThePlayerCannotReachTakesNoAction) {
    // Each case names the control to act on, the control that blocks it (itself or its group box),
    // whether blocking means hiding, the player action, and a check of whether that action took
    // effect.
    struct Case {
        const char* what;
        const char* control;
        const char* blocker;   // the control made unreachable
        bool hide;             // hidden instead of disabled
        std::function<void()> act;
        std::function<bool()> changed;
    } cases[] = {
        {"radio box in a disabled group box", "r1", "box", false, [] { rt::host::click("kit", "r1"); },
         [] { return ui::checked(ui::ctl("kit", "r1")); }},
        {"radio box in a hidden group box", "r2", "box", true, [] { rt::host::click("kit", "r2"); },
         [] { return ui::checked(ui::ctl("kit", "r2")); }},
        {"disabled check box", "tick", "tick", false, [] { rt::host::click("kit", "tick"); },
         [] { return ui::checked(ui::ctl("kit", "tick")); }},
        {"disabled slider", "vol", "vol", false, [] { rt::host::slide("kit", "vol", 30); },
         [] { return ui::position(ui::ctl("kit", "vol")) == 30; }},
        {"disabled edit box", "name", "name", false, [] { rt::host::type("kit", "name", "x"); },
         [] { return ui::text(ui::ctl("kit", "name")) == "x"; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Closing everything and resetting the player before reopening gives each case a fresh
        // window, so a tick or text left by the previous case cannot make changed() true by
        // itself.
        ui::close_all_windows();
        rt::host::reset_player();
        g_events = 0;
        ui::Window* w = open();
        ui::Ctl blocker = ui::ctl(w, k.blocker);
        if (k.hide) ui::set_visible(blocker, false);
        else ui::set_enabled(blocker, false);
        // A hidden or disabled group box makes r1 or r2 unreachable, and so does disabling the
        // control itself.
        EXPECT_FALSE(ui::reachable(*w, ui::ctl(w, k.control).index));
        // For the slider, 30 lies within 20..255 and differs from the starting 200, so a position
        // of 30 can only come from the drag.
        k.act();
        ui::message_loop();
        EXPECT_FALSE(k.changed());
        EXPECT_EQ(g_events, 0);

        // Once the block is undone, the same action must change the control and raise exactly one
        // event.
        if (k.hide) ui::set_visible(blocker, true);
        else ui::set_enabled(blocker, true);
        k.act();
        ui::message_loop();
        EXPECT_TRUE(k.changed());
        EXPECT_EQ(g_events, 1);
    }
}

TEST_F(KitTest, OpeningAnOpenWindowAgainRaisesNoSecondCreatedEvent) {
    ui::Window* first = open();
    ui::Window* again = open();
    // A second open of the same window returns the same object and does not run the empty-name
    // handler again.
    EXPECT_EQ(first, again);
    EXPECT_EQ(g_created, 1);
}

TEST_F(KitTest, TimersTickEverySecondOnTheClock) {
    open();
    // With interval=1000, 3500 ms of host time yields ticks at 1000, 2000 and 3000 ms, and none at
    // 0.
    rt::host::wait(3500);
    ui::message_loop();
    EXPECT_EQ(g_tick_times, (std::vector<long long>{1000, 2000, 3000}));
}

TEST_F(KitTest, AStoppedTimerDoesNotTickAndKeepsItsBeat) {
    ui::Window* w = open();
    // Trace: the timer is stopped from 0 to 2500 ms. Restarted there and waited to 4100 ms, it
    // ticks at 3000 and 4000, the beats it had from the start, not at 3500. Enabling it again at
    // 4100 while it runs keeps that beat, so the next 1000 ms give only 5000.
    ui::set_enabled(ui::ctl(w, "clock"), false);
    ui::wait_ms(2500);
    EXPECT_TRUE(g_tick_times.empty());
    ui::set_enabled(ui::ctl(w, "clock"), true);
    ui::wait_ms(1600);
    EXPECT_EQ(g_tick_times, (std::vector<long long>{3000, 4000})) << "on the beat it had, not 1000 ms after the start";
    ui::set_enabled(ui::ctl(w, "clock"), true);
    ui::wait_ms(1000);
    EXPECT_EQ(g_tick_times, (std::vector<long long>{3000, 4000, 5000})) << "starting a running timer changes nothing";
}

TEST_F(KitTest, WaitHandlesEventsMeanwhile) {
    ui::Window* w = open();
    // ui::wait_ms runs queued player actions and timers while the host clock advances exactly 2500
    // ms. The click gives one event, clock ticks at 1000 and 2000, and the window stays open.
    rt::host::click("kit", "go");
    ui::wait_ms(2500);
    EXPECT_EQ(g_events, 1);
    EXPECT_EQ(rt::host::now_ms(), 2500);
    EXPECT_EQ(g_tick_times.size(), 2u);
    EXPECT_TRUE(ui::is_open(w));
}

// --- a box whose handler writes back what it stores ---------------------------

// The handler of `name` stores what the player typed, except an empty text,
// and writes the stored text back; "clear" empties the box, "abc" becomes
// two double-byte characters.
rt::Text g_stored;
void store_and_write_back() {
    ui::Ctl name = ui::ctl("kit", "name");
    const rt::Text typed = ui::text(name);
    if (typed == "clear") {
        ui::set_text(name, "");
        return;
    }
    if (typed == "abc") {
        ui::set_text(name, "\xB0\xA1\xB0\xA1");
        return;
    }
    // An empty text keeps the last stored text, so the write-back puts back what the player
    // deleted. This is the write the next case expects to be held.
    if (!typed.empty()) g_stored = typed;
    ui::set_text(name, g_stored);
}

// While the player types in a box, a write-back from its own handler that
// would put back what the player deleted waits until the player leaves the
// box; a write that takes away, or one into a box without the keyboard,
// shows at once.
TEST_F(KitTest, AWriteBackThatWouldUndoTheDeletionWaitsUntilThePlayerLeaves) {
    using rt::host::CaretMove;
    // Trace of the first case: typing "ab" stores "a" then "ab". The first backspace leaves "a",
    // which is stored and written back unchanged. The second leaves "", which is not stored, so
    // writing back "a" would undo the deletion and is held. The box reads "" while the player is
    // in it and "a" once the player leaves.
    const struct {
        const char* what;
        std::function<void()> player;   // after the player typed "ab" into the box
        const char* while_in_box;       // the box's text before the player leaves
        const char* after_leaving;
    } cases[] = {
        {"deleted key by key", [] { rt::host::backspace("kit", "name", 2); }, "", "a"},
        {"deleted, then typed anew", [] {
             rt::host::backspace("kit", "name", 2);
             rt::host::type("kit", "name", "x");
         }, "x", "x"},
        {"deleted, then written by the program",
         [] {
             rt::host::backspace("kit", "name", 2);
             // A program write after the held write-back stands: the box reads "zz" before and
             // after the player leaves, so the held "a" never lands over it.
             rt::host::act([] { ui::set_text(ui::ctl("kit", "name"), "zz"); });
         }, "zz", "zz"},
        {"a write that takes away", [] {
             rt::host::caret("kit", "name", CaretMove::SelectAll);
             // Each key raises the handler. Once the text reaches "clear" the handler empties the
             // box, a write that takes away, so "" shows at once.
             rt::host::type("kit", "name", "clear");
         }, "", ""},
        {"a paste into the box left before", [] {
             // After leaving, the box no longer has the keyboard, so the handler's write-back of
             // the stored "ab" shows at once.
             rt::host::leave();
             rt::host::paste("kit", "name", "");
         }, "ab", "ab"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ui::close_all_windows();
        rt::host::reset_player();
        g_stored.clear();
        // The handler is bound again for each case after g_stored is cleared, so every case starts
        // with nothing stored.
        ui::bind("kit", "name", store_and_write_back);
        ui::Window* w = open();
        ui::Ctl name = ui::ctl(w, "name");
        rt::host::type("kit", "name", "ab");
        k.player();
        // The placeholder stays only if the read below never runs, which the comparison with
        // while_in_box would then show.
        rt::Text seen = "<not seen>";
        // act queues this read among the player's actions. It therefore sees the box after
        // k.player() and before leave(), while the player is still in the box.
        rt::host::act([&] { seen = ui::text(name); });
        rt::host::leave();
        ui::message_loop();
        EXPECT_EQ(seen, k.while_in_box);
        EXPECT_EQ(ui::text(name), k.after_leaving);
    }
}

// A write-back with double-byte characters: the caret stays where it was,
// but never inside a character, so the next key goes between two of them.
TEST_F(KitTest, TheCaretNeverStaysInsideADoubleByteCharacter) {
    ui::bind("kit", "name", store_and_write_back);
    ui::Window* w = open();
    // Trace: after "abc" the caret sits at byte 3, and the handler writes two double-byte
    // characters, 4 bytes with boundaries at 0, 2 and 4. Byte 3 lies inside the second character,
    // so the caret moves to 2 and "x" goes between the two. The resulting text is neither "clear"
    // nor "abc", so the handler stores it and writes it back unchanged.
    rt::host::type("kit", "name", "abcx");
    ui::message_loop();
    EXPECT_EQ(ui::text(ui::ctl(w, "name")), "\xB0\xA1x\xB0\xA1");
}

// Positions are byte offsets. {5,9} on the 2-byte "ab" clamps both ends to 2. On "a" followed by
// two double-byte characters, whose boundaries are 1, 3 and 5, {2,4} moves 2 to 1 and 4 to 3. An
// old length of 0 selects the whole new text.
TEST(SelectionAfterWriteTest, ClampedToTheNewTextAndToWholeCharacters) {
    struct Case {
        ui::Selection before;
        std::size_t old_length;
        rt::Text new_text;
        ui::Selection after;
    } cases[] = {
        {{2, 2}, 4, "abcd", {2, 2}},
        {{5, 9}, 9, "ab", {2, 2}},                             // clamped to the end
        {{3, 1}, 4, "abcd", {1, 3}},                           // start before end
        {{0, 0}, 0, "\xB0\xA1", {0, 2}},                       // an emptied box: the new text selected
        {{2, 2}, 4, "a\xB0\xA1" "b", {1, 1}},                  // inside a character: before it
        {{3, 3}, 4, "a\xB0\xA1" "b", {3, 3}},
        {{2, 4}, 5, "a\xB0\xA1\xB0\xA1", {1, 3}},
        {{1, 1}, 3, "\x80\x80", {1, 1}},                       // 0x80 is a character of its own
        {{4, 4}, 4, "a\xB0\xA1\xB0", {4, 4}},                  // the end, after a lead byte alone
    };
    for (const Case& c : cases) {
        // Each check prints the new text and the old selection, so a failing case can be told
        // apart from the others.
        const ui::Selection s = ui::selection_after_write(c.before, c.old_length, c.new_text);
        EXPECT_EQ(s.start, c.after.start) << c.new_text << " from " << c.before.start << "," << c.before.end;
        EXPECT_EQ(s.end, c.after.end) << c.new_text << " from " << c.before.start << "," << c.before.end;
    }
}

// --- the message box ---------------------------------------------------------

struct BoxCase {
    // The player field queues host actions before the box opens. default_button is a button
    // number, with_check adds a check box, and expected is what ui::message_box must return.
    const char* what;
    std::function<void()> player;
    int default_button;
    bool with_check;
    int expected;
};

class MessageBoxTest : public GameFolder {};

// With two captions, default 2 is valid and returned on time-out, while 3 is not and gives
// ui::kNoValidDefault. Closing gives 0 whether or not the box is ticked, and button 1 pressed with
// the tick gives -1.
TEST_F(MessageBoxTest, Results) {
    const rt::TextList two = {"yes", "no"};
    const BoxCase cases[] = {
        {"button 2", [] { rt::host::press_box_button(2); }, 1, false, 2},
        {"ticked, then button 1", [] { rt::host::press_box_button(1, true); }, 1, true, -1},
        {"closed", [] { rt::host::close_box(); }, 1, false, 0},
        {"closed ticked", [] { rt::host::close_box(true); }, 1, true, 0},
        {"time-out, valid default", [] { rt::host::wait(10000); }, 2, false, 2},
        {"time-out, no valid default", [] { rt::host::wait(10000); }, 3, false, ui::kNoValidDefault},
        {"time-out ticked, no valid default", [] {
             // Runs at its place in the player's queue: it takes the box open at that moment and
             // ticks its check control as the player would, before the 10000 ms wait reaches the
             // time-out.
             rt::host::act([] {
                 ui::Window* box = rt::host::open_box();
                 ui::player_click(*box, ui::ctl(box, "check").index);
             });
             rt::host::wait(10000);
         }, 0, true, ui::kNoValidDefault},
    };
    for (const BoxCase& c : cases) {
        // Clears what the previous case left queued before new actions are queued; message_box
        // then plays them out.
        rt::host::reset_player();
        c.player();
        ui::MessageBoxArgs args;
        args.title = "T";
        args.captions = &two;
        args.default_button = c.default_button;
        const rt::Text caption = "check";
        // caption lives until the end of the iteration, past the call, since message_box reads it
        // through a pointer.
        if (c.with_check) args.check_caption = &caption;
        args.timeout_ms = 10000;
        EXPECT_EQ(ui::message_box(args), c.expected) << c.what;
        // Whatever ended the box, no box stays open afterwards.
        EXPECT_EQ(rt::host::open_box(), nullptr) << c.what;
    }
}

TEST_F(MessageBoxTest, TimesOutAtItsTimeNotBefore) {
    const rt::TextList one = {"ok"};
    ui::MessageBoxArgs args;
    args.captions = &one;
    args.default_button = 1;
    args.timeout_ms = 6000;
    rt::host::wait(5999);
    // The press comes 1 ms before the 6000 ms time-out, and the clock stays at 5999 ms afterwards,
    // so the press ends the box with no further waiting.
    rt::host::press_box_button(1, false);   // still open at 5999 ms
    // The press lands after the wait: result 1 proves the box was open.
    EXPECT_EQ(ui::message_box(args), 1);
    EXPECT_EQ(rt::host::now_ms(), 5999);
}

TEST_F(MessageBoxTest, CountdownStandsOnTheDefaultButtonOrAfterTheTitle) {
    const rt::TextList one = {"知道了"};
    static std::vector<rt::Text> shown;
    shown.clear();
    // Records the skin text and the first button's caption of the box open at that moment, joined
    // by "|".
    auto look = [] {
        ui::Window* box = rt::host::open_box();
        shown.push_back(ui::text(ui::skin(box)) + "|" + ui::text(ui::ctl(box, "button1")));
    };
    ui::MessageBoxArgs args;
    args.title = "[提示] :";
    args.captions = &one;
    args.timeout_ms = 3000;

    // With default 1 the countdown suffix sits on button1: 3 at the box's opening and 2 after 1000
    // ms. The remaining 2000 ms reach the 3000 ms time-out, which returns button 1.
    args.default_button = 1;
    rt::host::act(look);
    rt::host::wait(1000);
    rt::host::act(look);
    rt::host::wait(2000);
    EXPECT_EQ(ui::message_box(args), 1);

    args.default_button = 2;   // one caption only: not a valid default
    // Without a valid default, the countdown goes on the skin, two blanks after the title, and the
    // button caption stays plain.
    rt::host::act(look);
    rt::host::wait(3000);
    EXPECT_EQ(ui::message_box(args), ui::kNoValidDefault);

    EXPECT_EQ(shown, (std::vector<rt::Text>{"[提示] :|知道了 (3秒)", "[提示] :|知道了 (2秒)", "[提示] :  (3秒)|知道了"}));
}

TEST_F(MessageBoxTest, WithoutTimeOutItWaitsForThePlayer) {
    const rt::TextList one = {"退出"};
    ui::MessageBoxArgs args;
    args.captions = &one;
    rt::host::wait(600000);
    rt::host::press_box_button(1);
    EXPECT_EQ(ui::message_box(args), 1);
    // The first caption shown carries no countdown, since the box has no time-out, and the press
    // after 600000 ms still answers it.
    EXPECT_EQ(rt::host::boxes_seen().back().first_buttons_shown, rt::TextList{"退出"});
}

TEST_F(MessageBoxTest, ModalWindowsNest) {
    ui::add_layout(kLayout);
    static int result_inside = 0;
    ui::bind("kit", "go", [] {
        const rt::TextList one = {"ok"};
        ui::MessageBoxArgs args;
        args.captions = &one;
        result_inside = ui::message_box(args);
    });
    // All three actions are queued before the modal load. The click runs go's handler, whose
    // nested message box takes the press, and then the window is closed.
    rt::host::click("kit", "go");
    rt::host::press_box_button(1);
    rt::host::close("kit");
    // The modal load returns only after the close, and then yields nullptr. The nested box had
    // already returned 1 to the handler.
    EXPECT_EQ(ui::load_window("kit", true), nullptr);   // returns once closed
    EXPECT_EQ(result_inside, 1);
    EXPECT_EQ(ui::find_window("kit"), nullptr);
}

}  // namespace
