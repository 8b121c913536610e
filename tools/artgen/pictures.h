// The drawn pictures. Each routine paints the whole canvas it is given,
// scaled to the canvas size.
#pragma once

#include "raster.h"

namespace artgen {

// Backgrounds, normal look: deep blue and steel, calm in the middle.
void draw_normal_cover(Canvas& c);
void draw_narrow_bg(Canvas& c);
// Backgrounds, theme look: a sunset harbour.
void draw_theme_cover(Canvas& c);
void draw_theme_narrow_bg(Canvas& c);
void draw_options_theme_bg(Canvas& c);
// The tool window: cool violet and steel.
void draw_cheats_bg(Canvas& c);

// Icons on transparent ground.
void draw_title_icon(Canvas& c, int which);     // 1..5
void draw_caption_icon(Canvas& c, int which);   // 1..13
void draw_msgbox_icon(Canvas& c);
void draw_credits_icon(Canvas& c);
void draw_credits_picture(Canvas& c);
void draw_cheats_icon(Canvas& c);

}  // namespace artgen
