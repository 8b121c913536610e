// The kit's fonts. The first face of the list that the system has is taken:
// each is asked for by name and kept when the font mapper answers with that
// face (no enumeration of the installed fonts).
#include "kit_fonts.h"

namespace kit {

namespace {

Fonts g_fonts;

HFONT make_font(const char* face, int px) {
    return CreateFontA(-px, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, face);
}

// The face the mapper really gives for `font`.
bool gives_face(HDC dc, HFONT font, const char* face, const char* other_name) {
    HGDIOBJ old = SelectObject(dc, font);
    char got[LF_FACESIZE] = {};
    GetTextFaceA(dc, LF_FACESIZE, got);
    SelectObject(dc, old);
    return lstrcmpiA(got, face) == 0 || (other_name && lstrcmpiA(got, other_name) == 0);
}

}  // namespace

const Fonts& fonts() { return g_fonts; }

void start_fonts() {
    if (g_fonts.ui) return;
    struct Choice {
        const char* face;
        const char* other_name;   // the same face under its other name
        int ui_px, title_px;
    };
    // Outline faces first; SimSun keeps its crisp 12-pixel bitmaps.
    static const Choice choices[] = {
        {"Microsoft YaHei", "微软雅黑", 12, 13},
        {"WenQuanYi Micro Hei", "文泉驿微米黑", 12, 13},
        {"SimSun", "宋体", 12, 12},
        {"Tahoma", nullptr, 12, 13},
    };
    HDC dc = GetDC(nullptr);
    for (const Choice& c : choices) {
        HFONT ui = make_font(c.face, c.ui_px);
        if (!ui) continue;
        if (!gives_face(dc, ui, c.face, c.other_name)) {
            DeleteObject(ui);
            continue;
        }
        g_fonts.ui = ui;
        g_fonts.title = c.title_px == c.ui_px ? ui : make_font(c.face, c.title_px);
        break;
    }
    if (!g_fonts.ui) {
        g_fonts.ui = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        g_fonts.title = g_fonts.ui;
    }
    HGDIOBJ old = SelectObject(dc, g_fonts.ui);
    TEXTMETRICA tm{};
    if (GetTextMetricsA(dc, &tm)) g_fonts.line_height = tm.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
}

}  // namespace kit
