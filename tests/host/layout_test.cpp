// The layout reader: what it makes of a control's colour.
#include <gtest/gtest.h>

#include "rt/text.h"
#include "rt/ui_model.h"

namespace {

using rt::Text;

// A one-control layout named `name` whose label has `colour` as written.
Text layout_with_colour(const Text& name, const Text& colour) {
    return "window " + name + " 100 50\nskin sk - 0 0 100 50\nlabel tag - 0 0 80 16 color=" + colour + "\n";
}

TEST(LayoutTest, ColourPartsOutside0To255AreRefusedByName) {
    struct Case {
        Text colour;
        // Parts are packed with the first in the low byte: "255,0,128" gives 255 + (0 << 8) + (128
        // << 16) = 0x8000FF.
        int32_t read;     // the colour read; -1: refused
        Text fault;       // the fault reported, when refused
    } cases[] = {
        {"255,0,128", 0x8000FF, ""},
        {"0,+255,0", 0x00FF00, ""},
        {"256,0,0", -1, "layout: line 3: bad property color=256,0,0: colour part 256 is outside 0..255"},
        {"0,-1,0", -1, "layout: line 3: bad property color=0,-1,0: colour part -1 is outside 0..255"},
        {"0,0,40000", -1, "layout: line 3: bad property color=0,0,40000: colour part 40000 is outside 0..255"},
        {"9,9,99999999999", -1,
         "layout: line 3: bad property color=9,9,99999999999: colour part 99999999999 is outside 0..255"},
        {"1,2", -1, "layout: line 3: bad property"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a fresh name (colour1, colour2, ...), so a layout added by an earlier
        // case can never answer a later build.
        const Text name = "colour" + rt::int_to_text(++n);
        std::vector<Text> faults;
        // The handler captures this iteration's vector by reference, so it is cleared before the
        // vector goes out of scope.
        ui::on_fault = [&](const Text& what) { faults.push_back(what); };
        ui::add_layout(layout_with_colour(name, c.colour));
        ui::on_fault = nullptr;
        ui::Window w;
        const bool built = ui::build_from_layout(name.c_str(), w);
        if (c.read >= 0) {
            EXPECT_TRUE(faults.empty()) << c.colour << ": " << (faults.empty() ? "" : faults[0]);
            ASSERT_TRUE(built) << c.colour;
            // Controls follow the layout's order: index 0 is the skin line and index 1 the label.
            EXPECT_EQ(w.controls[1].color, c.read) << c.colour;
        } else {
            // Exactly one fault with this exact wording; the two-part colour is refused with no
            // detail after "bad property".
            EXPECT_EQ(faults, std::vector<Text>{c.fault}) << c.colour;
            EXPECT_FALSE(built) << c.colour << " must not leave a layout behind";
        }
    }
}

}  // namespace
