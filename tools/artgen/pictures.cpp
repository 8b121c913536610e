/*
 * Draws each catalogue picture onto a Canvas from code. There are two backdrop families, a layered
 * steel scene and a sunset harbour, plus two themed backgrounds and badge icons built from Shape
 * operations. Positions come from Frame, which scales the unit square to the canvas, or from
 * Glyph, which scales a -1..1 square around a centre, so each drawing adapts to the size the
 * catalogue gives. Scatter comes only from Sequence with fixed seeds, so a given size always makes
 * the same drawing calls. Later fills paint over earlier ones, so the order of calls sets the
 * layering.
 */
#include "pictures.h"

#include <cstdint>
#include <vector>

#include "dmath.h"

namespace artgen {

namespace {

using dm::kPi;

// A small fixed pseudo-random sequence, for placing stars and lights.
class Sequence {
public:
    // A linear congruential generator; the same seed always gives the same sequence.
    explicit Sequence(std::uint32_t seed) : state_(seed) {}
    double next() {   // 0..1
        // state wraps modulo 2^32 through unsigned overflow; its top 24 bits over 2^24 give a
        // value in [0, 1). Seed 7 gives state 1025555898 and a first value of about 0.2388.
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) / 16777216.0;
    }
    // Maps next() linearly onto [a, b).
    double between(double a, double b) { return a + (b - a) * next(); }

private:
    std::uint32_t state_;
};

// Maps the unit square onto the canvas.
struct Frame {
    double w, h;
    // w and h are the canvas size in pixels, so u and v are fractions across and down.
    explicit Frame(const Canvas& c) : w(c.width()), h(c.height()) {}
    Vec at(double u, double v) const { return {u * w, v * h}; }
    double x(double u) const { return u * w; }
    double y(double v) const { return v * h; }
};

// Maps glyph coordinates (-1..1 both ways) onto a square area.
struct Glyph {
    // c is the centre in pixels and s the pixel length of one glyph unit; radii and widths are
    // scaled by s as well.
    Vec c;
    double s;
    Vec at(double u, double v) const { return {c.x + u * s, c.y + v * s}; }
    double len(double k) const { return k * s; }
    Shape rect(double x0, double y0, double x1, double y1, double r = 0) const {
        return rounded_rect(c.x + x0 * s, c.y + y0 * s, c.x + x1 * s, c.y + y1 * s, r * s);
    }
    Shape poly(std::initializer_list<Vec> pts) const {
        std::vector<Vec> v;
        for (Vec p : pts) v.push_back(at(p.x, p.y));
        return polygon(v);
    }
    Shape line(std::initializer_list<Vec> pts, double r) const {
        std::vector<Vec> v;
        for (Vec p : pts) v.push_back(at(p.x, p.y));
        return polyline(v, r * s);
    }
    Shape disc(double u, double v, double r) const { return circle(at(u, v), r * s); }
};

// s is half the shorter side times scale, so scale 1 just fits the -1..1 square; a 167-pixel
// canvas at 0.62 gives s of about 51.8.
Glyph glyph_of(const Canvas& c, double scale) {
    return {{c.width() / 2.0, c.height() / 2.0}, c.min_side() / 2.0 * scale};
}

const Rgba kWhite = hex(0xFFFFFF);

// Darkens the edges and corners a little.
void vignette(Canvas& c, double strength) {
    Frame f(c);
    // Alpha is 0 out to 0.55 of the radii, strength*0.6 at the radii and strength at 1.45 of them.
    c.fill_all(radial(f.at(0.5, 0.5), f.w * 0.75, f.h * 0.75,
                      {{0.55, hex(0x000000, 0.0)}, {1.0, hex(0x000000, strength * 0.6)},
                       {1.45, hex(0x000000, strength)}}));
}

// Keeps the middle calm: a broad soft shade where the controls sit.
void calm_middle(Canvas& c, double strength) {
    Frame f(c);
    // A dark glow over the centre, about a third of the width and a quarter of the height across.
    c.glow(f.at(0.5, 0.5), f.w * 0.32, f.h * 0.26, hex(0x000000, strength), Blend::kOver);
}

// ---------------------------------------------------------------------------
// Normal look

void steel_backdrop(Canvas& c, bool tall) {
    Frame f(c);
    // A vertical gradient underneath; the glow after it is placed further right and made wider
    // when tall is set.
    c.fill_all(linear(f.at(0, 0), f.at(0, 1),
                      {{0.0, hex(0x0c1a2f)}, {0.45, hex(0x173150)}, {0.80, hex(0x12263f)}, {1.0, hex(0x08131f)}}));
    // Soft light from the upper left, a cooler one from the right.
    c.glow(f.at(tall ? 0.30 : 0.18, 0.06), f.w * (tall ? 0.55 : 0.32), f.h * 0.30, hex(0x6d9fd4, 0.42));
    c.glow(f.at(0.95, 0.45), f.w * 0.25, f.h * 0.35, hex(0x3f6f9f, 0.22));

    // Wide translucent bands rising to the right.
    const double m = f.h / f.w;
    // m is the height-to-width ratio; each band's top is shifted right by 0.675/m widths. The 500
    // by 375 cover gives 0.9, the 250 by 375 background 0.45. Band lefts are -0.25, 0.07 and 0.39,
    // and widths are 0.10, 0.15 and 0.20.
    for (int i = 0; i < 3; ++i) {
        double x0 = -0.25 + 0.32 * i, width = 0.10 + 0.05 * i;
        Shape band = polygon({f.at(x0, 1.05), f.at(x0 + width, 1.05), f.at(x0 + width + 0.9 / m * 0.75, -0.05),
                              f.at(x0 + 0.9 / m * 0.75, -0.05)});
        c.fill(band, linear(f.at(0, 1), f.at(0, 0), {{0.0, hex(0xa8c4e4, 0.0)}, {0.6, hex(0xa8c4e4, 0.06)},
                                                       {1.0, hex(0xa8c4e4, 0.02)}}),
               1.0, f.w * 0.02);
    }

    // Faint concentric arcs from the lower right corner.
    Vec corner = f.at(1.02, 1.05);
    // Seven rings spaced 0.11 or 0.18 of the width, fading by 0.008 each: alpha 0.092 for the
    // first ring and 0.044 for the seventh.
    for (int i = 1; i <= 7; ++i) {
        double r = f.w * (tall ? 0.18 : 0.11) * i;
        c.fill(ring(corner, r, f.w * (tall ? 0.006 : 0.004)), solid(hex(0x9ec0e6, 0.10 - i * 0.008)));
    }

    calm_middle(c, 0.18);

    // A low horizon of angular hills with a few distant lights.
    double base = tall ? 0.86 : 0.84;
    // Each ridge polygon starts below the bottom-left corner, takes ten ridge points and ends
    // below the bottom-right, so the polygon fills everything under the ridge.
    std::vector<Vec> far{f.at(-0.01, 1.01), f.at(-0.01, base + 0.02)};
    std::vector<Vec> near{f.at(-0.01, 1.01), f.at(-0.01, base + 0.07)};
    // The hills and the lights share one sequence, so adding or reordering a draw from it moves
    // everything drawn after.
    Sequence seq(tall ? 11 : 7);
    for (int i = 1; i <= 10; ++i) {
        double u = i / 10.0;
        // Far peaks lie up to 0.05 above base; near ones lie between base + 0.01 and base + 0.06.
        far.push_back(f.at(u - 0.05, base - seq.between(0.0, 0.05)));
        near.push_back(f.at(u - 0.02, base + 0.06 - seq.between(0.0, 0.05)));
    }
    far.push_back(f.at(1.01, base));
    far.push_back(f.at(1.01, 1.01));
    near.push_back(f.at(1.01, base + 0.05));
    near.push_back(f.at(1.01, 1.01));
    c.glow(f.at(0.5, base), f.w * 0.6, f.h * 0.025, hex(0x5d8dc0, 0.25));
    c.fill(polygon(far), solid(hex(0x0f2238, 0.92)));
    // The lights are drawn after the far hills and before the near ones, so any light below the
    // near ridge is covered.
    for (int i = 0; i < (tall ? 5 : 9); ++i) {
        Vec p = f.at(seq.between(0.05, 0.95), base + seq.between(0.02, 0.05));
        // The fixed 0.6 keeps tiny lights visible on narrow canvases; width 500 gives a radius of
        // 2.6.
        c.glow(p, f.w * 0.004 + 0.6, f.w * 0.004 + 0.6, hex(0xbfe1ff, 0.8));
    }
    c.fill(polygon(near), linear(f.at(0, base), f.at(0, 1), {{0.0, hex(0x0b1829)}, {1.0, hex(0x060d17)}}));

    // A thin light edge framing the picture.
    double inset = f.w * 0.02;
    // Inset 2% of the width with corner radius 1.5 times the inset; outline thickness 1.2.
    c.fill(outline(rounded_rect(inset, inset, f.w - inset, f.h - inset, inset * 1.5), 1.2),
           linear(f.at(0, 0), f.at(1, 1), {{0.0, hex(0xc5dcf5, 0.22)}, {0.5, hex(0xc5dcf5, 0.05)},
                                              {1.0, hex(0xc5dcf5, 0.14)}}));
    // The vignette comes last so it darkens every layer above.
    vignette(c, 0.45);
}

// ---------------------------------------------------------------------------
// Theme look: a harbour at sunset

struct Harbour {
    // horizon and the other _u and _height fields are fractions of the picture; seed feeds the
    // sky, and seed + 1, + 2 and + 3 give the sea, the sheds and the lights their own sequences.
    double horizon;     // 0..1 down the picture
    double sun_u;
    double sun_r;       // in widths
    double lighthouse_u;
    double lighthouse_height;   // in heights
    bool lighthouse_on_rock;
    std::uint32_t seed;
};

// base is the bottom centre. The trunk narrows to 62% of its base width, topped by a gallery slab,
// a lantern room and a roof triangle, all measured in widths above height.
Shape lighthouse_tower(Vec base, double width, double height) {
    double w = width / 2;
    return unite({polygon({{base.x - w, base.y}, {base.x + w, base.y}, {base.x + w * 0.62, base.y - height},
                           {base.x - w * 0.62, base.y - height}}),
                  rect(base.x - w * 0.95, base.y - height - width * 0.12, base.x + w * 0.95, base.y - height),
                  rect(base.x - w * 0.48, base.y - height - width * 0.62, base.x + w * 0.48, base.y - height - width * 0.12),
                  polygon({{base.x - w * 0.7, base.y - height - width * 0.6},
                           {base.x + w * 0.7, base.y - height - width * 0.6},
                           {base.x, base.y - height - width * 1.0}})});
}

void sunset_sky(Canvas& c, const Harbour& hb) {
    Frame f(c);
    double h = hb.horizon;
    // The sky gradient ends at the horizon line; the sea is drawn over the rest.
    c.fill_all(linear(f.at(0, 0), f.at(0, h),
                      {{0.0, hex(0x130a2c)}, {0.40, hex(0x36154f)}, {0.66, hex(0x74205f)}, {0.82, hex(0xb83761)},
                       {0.93, hex(0xe8683f)}, {1.0, hex(0xffae55)}}));
    // Stars in the upper sky.
    Sequence seq(hb.seed);
    // Forty stars in the top 42% of the sky.
    for (int i = 0; i < 40; ++i) {
        Vec p = f.at(seq.next(), seq.between(0.01, h * 0.42));
        // The radius grows with width, with 0.35 pixels as a floor.
        double r = seq.between(0.5, 1.3) * f.w / 900.0 + 0.35;
        c.glow(p, r, r, hex(0xfff2e0, seq.between(0.35, 0.9)));
    }
    // The sun, half set, in a wide warm haze.
    Vec sun = f.at(hb.sun_u, h);
    double sr = hb.sun_r * f.w;
    c.glow(f.at(hb.sun_u, h * 0.97), f.w * 0.55, f.h * 0.16, hex(0xff5f6d, 0.30));
    c.glow(sun, f.w * 0.22, f.h * 0.10, hex(0xff9a3c, 0.60));
    // The sun's centre sits on the horizon and the disc is clipped to the area above it, so only
    // the upper half shows.
    c.fill(intersect(circle(sun, sr), rect(0, 0, f.w, f.y(h))),
           radial(sun, sr, sr, {{0.0, hex(0xfff6d0)}, {0.7, hex(0xffe08a)}, {1.0, hex(0xffbe5a)}}), 1.0, 1.5);
    // Long thin clouds, lit from below.
    const struct {
        double u0, u1, v, thick, alpha;
        std::uint32_t lit, shade;
    } clouds[] = {
        {0.02, 0.42, 0.78, 0.016, 0.55, 0xff9460, 0x9c2f66},
        {0.50, 0.97, 0.70, 0.012, 0.45, 0xf0707a, 0x6a1f5c},
        {0.14, 0.36, 0.86, 0.010, 0.60, 0xffc070, 0xc24a5a},
        {0.58, 0.84, 0.84, 0.013, 0.50, 0xffa064, 0xa83860},
        {0.30, 0.62, 0.60, 0.009, 0.35, 0xd85a80, 0x4a1a54},
    };
    for (const auto& cl : clouds) {
        // Cloud heights are fractions of the horizon height, while thickness is a fraction of the
        // whole picture height.
        double y = f.y(cl.v * h), t = f.y(cl.thick);
        Shape s = capsule(f.at(cl.u0, cl.v * h), f.at(cl.u1, cl.v * h), t);
        // The gradient runs from the shade colour on the top edge to the lit colour on the bottom
        // edge.
        c.fill(s, linear({0, y - t}, {0, y + t}, {{0.0, hex(cl.shade)}, {1.0, hex(cl.lit)}}), cl.alpha, t * 0.9);
    }
}

void harbour_sea(Canvas& c, const Harbour& hb) {
    Frame f(c);
    double h = hb.horizon;
    // The sea fills from the horizon down to the bottom edge.
    c.fill(rect(0, f.y(h), f.w, f.h),
           linear(f.at(0, h), f.at(0, 1), {{0.0, hex(0x5a2458)}, {0.35, hex(0x2e1340)}, {1.0, hex(0x0e0719)}}));
    c.glow(f.at(0.5, h), f.w * 0.7, f.h * 0.005 + 0.5, hex(0xffcf7a, 0.55));
    // The sun's path on the water.
    Sequence seq(hb.seed + 1);
    double y = f.y(h) + f.h * 0.006;
    // At most 34 strokes, stopping once y passes the bottom. Spacing grows 10% per stroke and fade
    // drops from 1 at i = 0 to about 0.083 at i = 33.
    for (int i = 0; i < 34 && y < f.h; ++i) {
        double fade = 1.0 - i / 36.0;
        // Strokes narrow with distance down the picture and are jittered in width and position.
        double half = f.w * (hb.sun_r * 0.5 + 0.07 * seq.next()) * (0.4 + 0.6 * fade);
        double x = f.x(hb.sun_u) + f.w * seq.between(-0.035, 0.035);
        double t = f.h * 0.0018 * (1 + i * 0.08) * seq.between(0.7, 1.3);
        c.fill(capsule({x - half, y}, {x + half, y}, t), solid(hex(0xffc46a)), 0.75 * fade * fade * seq.between(0.5, 1.0),
               t * 1.5, Blend::kScreen);
        y += f.h * 0.007 * (1 + i * 0.10);
    }
}

void harbour_shore(Canvas& c, const Harbour& hb) {
    Frame f(c);
    double h = hb.horizon;
    const Rgba dark = hex(0x1b0c27);
    // Distant hills on the far side.
    c.fill(polygon({f.at(0, h + 0.001), f.at(0, h - 0.03), f.at(0.07, h - 0.045), f.at(0.13, h - 0.026),
                    f.at(0.2, h - 0.038), f.at(0.27, h - 0.01), f.at(0.3, h + 0.001)}),
           solid(hex(0x451a4d, 0.85)));
    // The breakwater with its lighthouse, the quay and its sheds.
    double lu = hb.lighthouse_u;
    Vec base = f.at(lu, h - 0.004);
    // On a rock the base moves 0.17 below the horizon; otherwise it stands on the breakwater just
    // above it.
    if (hb.lighthouse_on_rock) {
        base = f.at(lu, h + 0.17);
        Shape rock = polygon({f.at(-0.02, 1.02), f.at(-0.02, h + 0.14), f.at(lu - 0.12, h + 0.15), f.at(lu - 0.05, h + 0.165),
                              f.at(lu + 0.1, h + 0.16), f.at(lu + 0.22, h + 0.2), f.at(lu + 0.36, h + 0.23),
                              f.at(lu + 0.48, h + 0.27), f.at(lu + 0.55, 1.02)});
        // Its edge catches the evening light.
        c.fill(outline(rock, f.w * 0.012), solid(hex(0xff8a5a, 0.45)), 1.0, f.w * 0.006);
        // The rock body is filled after its outline, so it covers whatever part of the outline
        // overlaps it.
        c.fill(rock, linear(f.at(0, h + 0.14), f.at(0, 1), {{0.0, hex(0x2a1234)}, {1.0, hex(0x12081c)}}));
    } else {
        c.fill(polygon({f.at(lu - 0.03, h + 0.006), f.at(lu - 0.02, h - 0.006), f.at(1.01, h - 0.008),
                        f.at(1.01, h + 0.02), f.at(lu - 0.03, h + 0.02)}),
               solid(dark));
        Sequence seq(hb.seed + 2);
        double u = 0.80;
        // Sheds run left to right from u = 0.80 with random widths and gaps until u reaches 1.0;
        // the last one may cross the right edge.
        while (u < 1.0) {
            double w = seq.between(0.025, 0.05), ht = seq.between(0.012, 0.035);
            c.fill(rect(f.x(u), f.y(h - 0.006 - ht), f.x(u + w), f.y(h)), solid(dark));
            u += w + seq.between(0.0, 0.012);
        }
        // A harbour crane.
        c.fill(polyline({f.at(0.87, h - 0.006), f.at(0.87, h - 0.075), f.at(0.80, h - 0.06)}, f.w * 0.0022),
               solid(dark));
    }
    // The tower is 7% of the width on the rock and 2.2% on the breakwater.
    double tw = f.w * (hb.lighthouse_on_rock ? 0.07 : 0.022);
    double th = f.h * hb.lighthouse_height;
    Shape tower = lighthouse_tower(base, tw, th);
    c.fill(tower, solid(hex(0x22102e)));
    // Its lamp and beam.
    Vec lamp{base.x, base.y - th - tw * 0.37};
    // The lamp sits 0.37 tower widths above the trunk top, between the gallery (0.12) and the
    // lantern room's top (0.62). The left beam is wider and starts stronger (0.30 against 0.18);
    // both fade to zero 0.8 widths out.
    c.fill(polygon({lamp, {lamp.x - f.w * 0.9, lamp.y - f.h * 0.12}, {lamp.x - f.w * 0.9, lamp.y + f.h * 0.05}}),
           linear(lamp, {lamp.x - f.w * 0.8, lamp.y}, {{0.0, hex(0xffe2a0, 0.30)}, {1.0, hex(0xffe2a0, 0.0)}}), 1.0,
           f.w * 0.03, Blend::kScreen);
    c.fill(polygon({lamp, {lamp.x + f.w * 0.9, lamp.y - f.h * 0.05}, {lamp.x + f.w * 0.9, lamp.y + f.h * 0.03}}),
           linear(lamp, {lamp.x + f.w * 0.8, lamp.y}, {{0.0, hex(0xffe2a0, 0.18)}, {1.0, hex(0xffe2a0, 0.0)}}), 1.0,
           f.w * 0.03, Blend::kScreen);
    c.glow(lamp, tw * 0.9, tw * 0.9, hex(0xffb84a, 0.55));
    c.glow(lamp, tw * 0.25, tw * 0.25, hex(0xfff4d0, 0.95));
}

// Sixteen lights, one per equal slot of u0..u1, each jittered to between 0.1 and 0.9 of its slot,
// so their order along the shore is kept.
void harbour_lights(Canvas& c, const Harbour& hb, double u0, double u1, double v) {
    Frame f(c);
    const std::uint32_t colours[] = {0xffd27a, 0xffa050, 0xff6f9a, 0xfff0c0, 0xffc060};
    Sequence seq(hb.seed + 3);
    double r = f.w / 600.0 + 0.8;
    for (int i = 0; i < 16; ++i) {
        // With u0 = 0.60 and u1 = 0.99, light 0 falls between 0.602 and 0.622.
        double u = u0 + (u1 - u0) * (i + seq.between(0.1, 0.9)) / 16.0;
        Vec p = f.at(u, v - seq.between(0.0, 0.012));
        // The five colours repeat every five lights.
        Rgba col = hex(colours[i % 5]);
        double len = f.h * seq.between(0.02, 0.06);
        // Each reflection runs from just below the horizon down to a random length and fades out
        // along it.
        c.fill(capsule({p.x, f.y(hb.horizon) + r}, {p.x, f.y(hb.horizon) + len}, r * 0.6),
               linear(p, {p.x, f.y(hb.horizon) + len}, {{0.0, with_alpha(col, 0.45)}, {1.0, with_alpha(col, 0.0)}}), 1.0,
               r, Blend::kScreen);
        c.glow(p, r * 2.5, r * 2.5, with_alpha(col, 0.5));
        c.glow(p, r * 0.8, r * 0.8, hex(0xfff8e8, 0.95));
    }
}

// ---------------------------------------------------------------------------
// Icon parts

// A round badge with a soft top gloss.
void round_badge(Canvas& c, const Glyph& g, std::uint32_t top, std::uint32_t bottom, std::uint32_t rim) {
    // Shadow, then a diagonal gradient disc, a rim ring at 0.90 units and a gloss ellipse in the
    // upper half, each painted over the last.
    Shape disc = g.disc(0, 0, 0.96);
    c.shadow(disc, {0, g.len(0.03)}, g.len(0.06), 0.35);
    c.fill(disc, linear(g.at(-0.5, -1), g.at(0.5, 1), {{0.0, hex(top)}, {1.0, hex(bottom)}}));
    c.fill(ring(g.at(0, 0), g.len(0.90), g.len(0.08)), solid(hex(rim, 0.85)));
    c.fill(ellipse(g.at(0, -0.45), g.len(0.62), g.len(0.36)),
           linear(g.at(0, -0.85), g.at(0, -0.1), {{0.0, hex(0xffffff, 0.30)}, {1.0, hex(0xffffff, 0.0)}}), 1.0,
           g.len(0.05));
}

// A rounded square badge.
void square_badge(Canvas& c, const Glyph& g, std::uint32_t colour) {
    // The top colour is base moved 30% towards white and the bottom colour base moved 35% towards
    // black.
    Shape sq = g.rect(-0.92, -0.92, 0.92, 0.92, 0.26);
    Rgba base = hex(colour);
    Rgba light = mix(base, kWhite, 0.30);
    Rgba deep = mix(base, hex(0x000000), 0.35);
    c.shadow(sq, {0, g.len(0.04)}, g.len(0.08), 0.35);
    c.fill(sq, linear(g.at(0, -0.92), g.at(0, 0.92), {{0.0, light}, {0.55, base}, {1.0, deep}}));
    c.fill(outline(g.rect(-0.88, -0.88, 0.88, 0.88, 0.22), g.len(0.04)),
           linear(g.at(0, -0.9), g.at(0, 0.9), {{0.0, hex(0xffffff, 0.45)}, {1.0, hex(0xffffff, 0.05)}}));
}

// A glyph in white with a small shadow beneath.
void white_glyph(Canvas& c, const Glyph& g, const Shape& s, double alpha = 1.0) {
    // The shadow's strength scales with alpha, so a faded glyph also casts a fainter shadow.
    c.shadow(s, {0, g.len(0.05)}, g.len(0.06), 0.30 * alpha);
    c.fill(s, linear(g.at(0, -1), g.at(0, 1), {{0.0, kWhite}, {1.0, hex(0xe6ecf4)}}), alpha);
}

// 49 points from u = -0.72 to 0.72 following amp * sin(1.4 pi u), drawn as a stroke of the given
// width.
Shape wave_line(const Glyph& g, double v, double amp, double width) {
    std::vector<Vec> pts;
    for (int i = 0; i <= 48; ++i) {
        double u = -0.72 + 1.44 * i / 48.0;
        pts.push_back(g.at(u, v + amp * dm::sin(u * kPi * 1.4)));
    }
    return polyline(pts, g.len(width));
}

// Three top points, then two quadratic curves from (±0.62, -0.05) through (±0.58, 0.50) to the tip
// at (0, 0.85): 36 points, all multiplied by scale.
Shape shield_shape(const Glyph& g, double scale) {
    std::vector<Vec> pts;
    pts.push_back(g.at(-0.62 * scale, -0.62 * scale));
    pts.push_back(g.at(0, -0.78 * scale));
    pts.push_back(g.at(0.62 * scale, -0.62 * scale));
    // The curved lower sides, as quadratic curves to the point.
    for (int side = 0; side < 2; ++side) {
        // The right side runs with t from 0 to 1 down to the tip; the left side runs back up from
        // the tip, so the outline goes round in one direction.
        double sx = side == 0 ? 1.0 : -1.0;
        for (int i = 0; i <= 16; ++i) {
            double t = side == 0 ? i / 16.0 : 1.0 - i / 16.0;
            Vec p0{0.62 * sx, -0.05}, p1{0.58 * sx, 0.50}, p2{0.0, 0.85};
            double a = (1 - t) * (1 - t), b = 2 * (1 - t) * t, d = t * t;
            Vec p{a * p0.x + b * p1.x + d * p2.x, a * p0.y + b * p1.y + d * p2.y};
            if (side == 1 && i == 0) continue;   // the point is shared
            pts.push_back(g.at(p.x * scale, p.y * scale));
        }
    }
    return polygon(pts);
}

Shape anchor_shape(const Glyph& g) {
    // A ring around (0, 0.08) cut by a half-plane at v = 0.12 leaves the anchor's curved arms.
    Shape arc = intersect(ring(g.at(0, 0.08), g.len(0.58), g.len(0.15)), half_plane(g.at(0, 0.12), {0, -1}));
    // Top eye as a disc with a hole, shank, stock bar, arms and two flukes, merged into one shape.
    return unite({
        subtract(g.disc(0, -0.62, 0.22), g.disc(0, -0.62, 0.10)),
        g.rect(-0.08, -0.42, 0.08, 0.62),
        g.line({{-0.36, -0.22}, {0.36, -0.22}}, 0.085),
        arc,
        g.poly({{-0.82, 0.20}, {-0.36, 0.20}, {-0.64, -0.14}}),
        g.poly({{0.82, 0.20}, {0.36, 0.20}, {0.64, -0.14}}),
    });
}

Shape lighthouse_glyph(const Glyph& g) {
    // The stripe rectangles span -1..1 so they cut right across the tower whatever its width at
    // that height.
    Shape tower = g.poly({{-0.32, 0.80}, {0.32, 0.80}, {0.19, -0.22}, {-0.19, -0.22}});
    Shape stripes = unite(g.rect(-1, 0.05, 1, 0.22), g.rect(-1, 0.42, 1, 0.58));
    return unite({subtract(tower, stripes), g.rect(-0.30, -0.32, 0.30, -0.22, 0.03), g.rect(-0.16, -0.56, 0.16, -0.32),
                  g.poly({{-0.24, -0.56}, {0.24, -0.56}, {0, -0.80}})});
}

// Callers draw the two parts separately, so the north needle can take its own fill.
Shape compass_glyph(const Glyph& g, bool north_only) {
    Shape north = g.poly({{0, -0.66}, {0.17, 0}, {-0.17, 0}});
    Shape rest = unite({g.poly({{0, 0.66}, {0.17, 0}, {-0.17, 0}}), g.poly({{-0.5, 0}, {0, -0.12}, {0, 0.12}}),
                        g.poly({{0.5, 0}, {0, -0.12}, {0, 0.12}})});
    return north_only ? north : rest;
}

Shape gear_shape(const Glyph& g) {
    // Eight teeth at 45-degree steps about g.c around a 0.50 disc, then a 0.20 hole.
    std::vector<Shape> parts{g.disc(0, 0, 0.50)};
    for (int i = 0; i < 8; ++i) {
        parts.push_back(rotated(g.rect(-0.13, -0.74, 0.13, -0.35, 0.04), g.c, i * kPi / 4));
    }
    return subtract(unite(parts), g.disc(0, 0, 0.20));
}

Shape key_shape(const Glyph& g) {
    // A ring bow, a shaft and two bits, turned 45 degrees as one shape.
    Shape k = unite({subtract(g.disc(-0.42, 0, 0.32), g.disc(-0.42, 0, 0.13)), g.rect(-0.15, -0.08, 0.78, 0.08, 0.03),
                     g.rect(0.40, 0.04, 0.52, 0.30, 0.02), g.rect(0.60, 0.04, 0.72, 0.24, 0.02)});
    return rotated(k, g.c, -kPi / 4);
}

}  // namespace

// ---------------------------------------------------------------------------

void draw_normal_cover(Canvas& c) { steel_backdrop(c, false); }

void draw_narrow_bg(Canvas& c) { steel_backdrop(c, true); }

void draw_theme_cover(Canvas& c) {
    // horizon 0.70, sun at 0.30 with radius 0.075, lighthouse at 0.58 and 0.10 high on the
    // breakwater, seed 21.
    Harbour hb{0.70, 0.30, 0.075, 0.58, 0.10, false, 21};
    sunset_sky(c, hb);
    harbour_sea(c, hb);
    // Here the shore is drawn before the lights, so the lights sit over the quay.
    harbour_shore(c, hb);
    harbour_lights(c, hb, 0.60, 0.99, hb.horizon - 0.006);
    calm_middle(c, 0.22);
    vignette(c, 0.55);
}

void draw_theme_narrow_bg(Canvas& c) {
    // The narrow background puts the lighthouse on a rock on the left with the sun to the right.
    Harbour hb{0.74, 0.70, 0.10, 0.22, 0.30, true, 33};
    sunset_sky(c, hb);
    harbour_sea(c, hb);
    // The lights are drawn before the shore, so the rock covers the lights behind it.
    harbour_lights(c, hb, 0.45, 0.98, hb.horizon - 0.004);
    harbour_shore(c, hb);
    calm_middle(c, 0.20);
    vignette(c, 0.55);
}

void draw_options_theme_bg(Canvas& c) {
    Frame f(c);
    c.fill_all(linear(f.at(0, 0), f.at(0, 1),
                      {{0.0, hex(0x1d0c35)}, {0.45, hex(0x4a1a57)}, {0.75, hex(0x8c2a5e)}, {1.0, hex(0xd8673e)}}));
    c.glow(f.at(0.8, 0.92), f.w * 0.6, f.h * 0.18, hex(0xffa24a, 0.45));
    c.glow(f.at(0.1, 0.05), f.w * 0.5, f.h * 0.2, hex(0x8a3cc0, 0.30));
    // Harbour lights out of focus: soft discs.
    const std::uint32_t colours[] = {0xffc857, 0xff8a4c, 0xf0508a, 0xffe0a0, 0xd9609f};
    Sequence seq(57);
    for (int i = 0; i < 18; ++i) {
        // The first twelve discs fall low in the picture and the last six near the top.
        double v = i < 12 ? seq.between(0.62, 0.98) : seq.between(0.02, 0.25);
        double u = seq.next();
        // Discs in the central band above v = 0.7 are moved out by 0.25: u = 0.4 becomes 0.15 and
        // u = 0.6 becomes 0.85.
        if (u > 0.25 && u < 0.75 && v < 0.7) u = u < 0.5 ? u - 0.25 : u + 0.25;   // not over the controls
        double r = f.w * seq.between(0.035, 0.11);
        Rgba col = hex(colours[i % 5]);
        double a = seq.between(0.10, 0.26);
        Shape disc = circle(f.at(u, v), r);
        // Alpha rises towards the rim (0.6a, a, 1.3a), giving each disc a brighter edge.
        c.fill(disc, radial(f.at(u, v), r, r, {{0.0, with_alpha(col, a * 0.6)}, {0.85, with_alpha(col, a)},
                                               {1.0, with_alpha(col, a * 1.3)}}),
               1.0, r * 0.12, Blend::kScreen);
    }
    // A low glowing horizon.
    c.glow(f.at(0.5, 0.84), f.w * 0.8, f.h * 0.004 + 0.5, hex(0xffd080, 0.55));
    calm_middle(c, 0.30);
    vignette(c, 0.5);
}

void draw_cheats_bg(Canvas& c) {
    Frame f(c);
    c.fill_all(linear(f.at(0, 0), f.at(0.3, 1),
                      {{0.0, hex(0x16122f)}, {0.5, hex(0x28244f)}, {1.0, hex(0x172738)}}));
    c.glow(f.at(0.85, 0.08), f.w * 0.45, f.h * 0.25, hex(0x8d70dd, 0.40));
    c.glow(f.at(0.1, 0.95), f.w * 0.5, f.h * 0.2, hex(0x4f7fa8, 0.30));
    // A honeycomb of faint outlines, fading towards the middle.
    double r = f.w * 0.085;
    // Hexagon centres are spaced 1.5r across and r*sqrt3 down, with odd columns shifted half a
    // row; starting at -1 covers the top and left edges.
    double dx = r * 1.5, dy = r * 1.7320508075688772;
    for (int col = -1; col * dx < f.w + r; ++col) {
        for (int row = -1; row * dy < f.h + r; ++row) {
            // For col = -1 the remainder is -1, not 0, so that column is shifted like the other
            // odd ones.
            Vec p{col * dx, row * dy + (col % 2 != 0 ? dy / 2 : 0)};
            double du = p.x / f.w - 0.5, dv = p.y / f.h - 0.5;
            // d is an elliptical distance from the centre: 0 at the centre and 1.15 at the
            // corners. Alpha rises from 0 at d = 0.18 to 0.11 at d = 0.6.
            double d = du * du * 2.0 + dv * dv * 2.6;
            double a = 0.11 * dm::smoothstep(0.18, 0.6, d);
            // Cells that would be almost invisible, the centre ones included, are not drawn at
            // all.
            if (a <= 0.004) continue;
            c.fill(outline(regular(p, r * 0.94, 6, kPi / 6), 1.4), solid(hex(0xb7b0ec, a)));
        }
    }
    // A diagonal light streak.
    c.fill(polygon({f.at(0.55, -0.05), f.at(0.75, -0.05), f.at(0.05, 1.05), f.at(-0.15, 1.05)}),
           linear(f.at(0, 0), f.at(0, 1), {{0.0, hex(0xc8c0ff, 0.07)}, {1.0, hex(0xc8c0ff, 0.0)}}), 1.0, f.w * 0.05);
    calm_middle(c, 0.25);
    // A 2-pixel border 1.5 pixels in from the edges.
    c.fill(outline(rect(1.5, 1.5, f.w - 1.5, f.h - 1.5), 2.0), solid(hex(0x9e96d8, 0.25)));
    vignette(c, 0.5);
}

void draw_title_icon(Canvas& c, int which) {
    // g spans the whole badge and inner holds the emblem at 82% of it.
    Glyph g = glyph_of(c, 1.0);
    Glyph inner = glyph_of(c, 0.82);
    // The catalogue asks for 1 to 5; every number other than 1 to 4 draws the waves.
    switch (which) {
    case 1:   // lighthouse
        round_badge(c, g, 0xffa24a, 0xc2336e, 0x7a1c4a);
        // Two beams fan out behind the lighthouse from its lamp at (0, -0.45).
        c.fill(inner.poly({{0, -0.45}, {-0.95, -0.72}, {-0.95, -0.28}}), solid(hex(0xfff0b0, 0.55)));
        c.fill(inner.poly({{0, -0.45}, {0.95, -0.72}, {0.95, -0.28}}), solid(hex(0xfff0b0, 0.55)));
        white_glyph(c, inner, lighthouse_glyph(inner));
        break;
    case 2:   // anchor
        round_badge(c, g, 0xe8508a, 0x6b1e6e, 0x3f0f45);
        white_glyph(c, inner, anchor_shape(inner));
        break;
    case 3:   // star
        round_badge(c, g, 0xffd45a, 0xe0702c, 0x8a3a12);
        white_glyph(c, inner, star(inner.c, inner.len(0.86), inner.len(0.38), 5));
        break;
    case 4:   // compass
        round_badge(c, g, 0xff7b5a, 0xa8243e, 0x5e1024);
        // Ring, then the three plain points at 0.75 alpha, then the north needle filled flat
        // without a shadow, then a centre dot.
        white_glyph(c, inner, outline(inner.disc(0, 0, 0.74), inner.len(0.16)));
        white_glyph(c, inner, compass_glyph(inner, false), 0.75);
        c.fill(compass_glyph(inner, true), solid(hex(0xffe27a)));
        c.fill(inner.disc(0, 0, 0.08), solid(hex(0x6b1e3e)));
        break;
    default:   // waves
        round_badge(c, g, 0xb05ae0, 0x3c1a6e, 0x22103f);
        white_glyph(c, inner, unite({wave_line(inner, -0.40, 0.10, 0.11), wave_line(inner, 0.0, 0.10, 0.11),
                                     wave_line(inner, 0.40, 0.10, 0.11)}));
        break;
    }
}

void draw_caption_icon(Canvas& c, int which) {
    // Indexed by (which - 1) % 13, so numbers 1 to 13 each take one colour.
    static const std::uint32_t colours[13] = {0x5b7fa6, 0x1f9e9a, 0x5a55c9, 0xd2453c, 0x2f62c8, 0xd99a2b, 0xef7422,
                                              0xb8284e, 0x2a97d8, 0x23406e, 0x3fa34d, 0xb04ac9, 0x687888};
    Glyph g = glyph_of(c, 0.94);
    Glyph s = glyph_of(c, 0.62);
    square_badge(c, g, colours[(which - 1) % 13]);
    // Numbers 1 to 12 have their own glyph; 13 and any other number fall to the sliders.
    switch (which) {
    case 1:   // gear
        white_glyph(c, s, gear_shape(s));
        break;
    case 2:   // display
        // The screen is a frame (outer minus inner rectangle) with a stand; the inner rectangle is
        // then filled with translucent white so it reads as a lit screen.
        white_glyph(c, s, unite({subtract(s.rect(-0.80, -0.62, 0.80, 0.36, 0.10), s.rect(-0.64, -0.47, 0.64, 0.21)),
                                 s.poly({{-0.13, 0.36}, {0.13, 0.36}, {0.22, 0.62}, {-0.22, 0.62}}),
                                 s.line({{-0.4, 0.68}, {0.4, 0.68}}, 0.08)}));
        c.fill(s.rect(-0.64, -0.47, 0.64, 0.21), linear(s.at(0, -0.47), s.at(0, 0.21),
                                                         {{0.0, hex(0xffffff, 0.55)}, {1.0, hex(0xffffff, 0.2)}}));
        break;
    case 3: {   // speaker
        // The wedge opens to the right from u = 0.12, trimming both rings to sound arcs in front
        // of the cone.
        Shape wedge = s.poly({{0.12, 0}, {1.1, -0.95}, {1.1, 0.95}});
        white_glyph(c, s, unite({s.poly({{-0.78, -0.24}, {-0.42, -0.24}, {-0.02, -0.62}, {-0.02, 0.62},
                                         {-0.42, 0.24}, {-0.78, 0.24}}),
                                 intersect(ring(s.at(0.02, 0), s.len(0.40), s.len(0.13)), wedge),
                                 intersect(ring(s.at(0.02, 0), s.len(0.72), s.len(0.13)), wedge)}));
        break;
    }
    case 4:   // target
        white_glyph(c, s, unite({ring(s.c, s.len(0.62), s.len(0.14)), ring(s.c, s.len(0.30), s.len(0.14)),
                                 s.disc(0, 0, 0.09), s.line({{0, -0.95}, {0, -0.70}}, 0.07),
                                 s.line({{0, 0.70}, {0, 0.95}}, 0.07), s.line({{-0.95, 0}, {-0.70, 0}}, 0.07),
                                 s.line({{0.70, 0}, {0.95, 0}}, 0.07)}));
        break;
    case 5:   // shield
        // The chevron stroke is cut out of the shield.
        white_glyph(c, s, subtract(shield_shape(s, 1.0), s.line({{-0.3, -0.1}, {0, 0.2}, {0.3, -0.1}}, 0.1)));
        break;
    case 6:   // folder
        // The back of the folder at 0.7 alpha, then the front flap at full strength over it.
        white_glyph(c, s, unite(s.rect(-0.78, -0.58, -0.12, -0.2, 0.08), s.rect(-0.78, -0.40, 0.72, 0.58, 0.08)), 0.7);
        white_glyph(c, s, s.poly({{-0.78, 0.60}, {-0.58, -0.12}, {0.88, -0.12}, {0.70, 0.60}}));
        break;
    case 7:   // lightning
        white_glyph(c, s, s.poly({{0.18, -0.88}, {-0.50, 0.12}, {-0.05, 0.12}, {-0.22, 0.88}, {0.50, -0.16},
                                  {0.06, -0.16}}));
        break;
    case 8: {   // flag
        std::vector<Vec> pts;
        // The top edge left to right, then the bottom edge right to left with the same sine,
        // giving 50 points that close into a waving cloth.
        for (int i = 0; i <= 24; ++i) {
            double u = -0.48 + 1.2 * i / 24.0;
            pts.push_back(s.at(u, -0.70 + 0.09 * dm::sin((u + 0.48) * kPi * 1.6)));
        }
        for (int i = 24; i >= 0; --i) {
            double u = -0.48 + 1.2 * i / 24.0;
            pts.push_back(s.at(u, 0.05 + 0.09 * dm::sin((u + 0.48) * kPi * 1.6)));
        }
        white_glyph(c, s, unite(s.line({{-0.58, -0.80}, {-0.58, 0.85}}, 0.08), polygon(pts)));
        break;
    }
    case 9:   // globe
        white_glyph(c, s, unite({ring(s.c, s.len(0.74), s.len(0.12)), outline(ellipse(s.c, s.len(0.32), s.len(0.74)),
                                                                            s.len(0.10)),
                                 s.line({{-0.74, 0}, {0.74, 0}}, 0.05), s.line({{0, -0.74}, {0, 0.74}}, 0.05),
                                 s.line({{-0.62, -0.38}, {0.62, -0.38}}, 0.045),
                                 s.line({{-0.62, 0.38}, {0.62, 0.38}}, 0.045)}));
        break;
    case 10: {   // star
        // A gradient star with its own shadow, instead of white_glyph.
        Shape st = star(s.c, s.len(0.92), s.len(0.40), 5);
        c.shadow(st, {0, s.len(0.05)}, s.len(0.06), 0.35);
        c.fill(st, linear(s.at(0, -0.9), s.at(0, 0.8), {{0.0, hex(0xffe9a0)}, {1.0, hex(0xf0b030)}}));
        break;
    }
    case 11:   // check mark
        white_glyph(c, s, s.line({{-0.62, 0.02}, {-0.18, 0.46}, {0.66, -0.50}}, 0.15));
        break;
    case 12: {   // gem
        // A white gem, then a tinted lower triangle, a lighter centre facet and thin facet lines.
        Shape gem = s.poly({{-0.40, -0.58}, {0.40, -0.58}, {0.82, -0.14}, {0, 0.78}, {-0.82, -0.14}});
        white_glyph(c, s, gem);
        c.fill(s.poly({{-0.82, -0.14}, {0.82, -0.14}, {0, 0.78}}), solid(hex(0xb04ac9, 0.28)));
        c.fill(s.poly({{-0.22, -0.14}, {0.22, -0.14}, {0, 0.78}}), solid(hex(0xffffff, 0.5)));
        c.fill(unite(s.line({{-0.40, -0.58}, {-0.22, -0.14}, {0, -0.58}, {0.22, -0.14}, {0.40, -0.58}}, 0.025),
                     s.line({{-0.82, -0.14}, {0.82, -0.14}}, 0.025)),
               solid(hex(0x7a2a92, 0.55)));
        break;
    }
    default: {   // sliders
        // The tracks at 0.7 alpha, then the knobs at full strength.
        white_glyph(c, s, unite({s.line({{-0.75, -0.5}, {0.75, -0.5}}, 0.06), s.line({{-0.75, 0}, {0.75, 0}}, 0.06),
                                 s.line({{-0.75, 0.5}, {0.75, 0.5}}, 0.06)}),
                    0.7);
        white_glyph(c, s, unite({s.disc(-0.30, -0.5, 0.17), s.disc(0.35, 0, 0.17), s.disc(-0.05, 0.5, 0.17)}));
        break;
    }
    }
}

void draw_msgbox_icon(Canvas& c) {
    Glyph g = glyph_of(c, 1.0);
    // The shield is scaled by 1.12, filling most of the square.
    Shape sh = shield_shape(g, 1.12);
    c.shadow(sh, {0, g.len(0.04)}, g.len(0.08), 0.45);
    c.fill(sh, linear(g.at(0, -0.9), g.at(0, 0.95), {{0.0, hex(0x3b6ea8)}, {0.5, hex(0x1c3d68)}, {1.0, hex(0x0e2140)}}));
    // The rim is the shield shrunk by 0.05 units and then outlined.
    c.fill(outline(grow(shield_shape(g, 1.12), -g.len(0.05)), g.len(0.05)),
           linear(g.at(0, -0.9), g.at(0, 0.9), {{0.0, hex(0xdbe8f7)}, {1.0, hex(0x7f9cbd)}}));
    // A faint highlight over the part of the shield above v = -0.2.
    c.fill(intersect(sh, g.rect(-1, -1, 1, -0.2)), solid(hex(0xffffff, 0.10)));
    Shape st = star(g.at(0, -0.28), g.len(0.38), g.len(0.16), 5);
    c.shadow(st, {0, g.len(0.03)}, g.len(0.05), 0.4);
    c.fill(st, linear(g.at(0, -0.66), g.at(0, 0.1), {{0.0, hex(0xfff0b0)}, {1.0, hex(0xf2b33c)}}));
    Shape chevrons = unite(g.line({{-0.36, 0.22}, {0, 0.42}, {0.36, 0.22}}, 0.075),
                           g.line({{-0.30, 0.44}, {0, 0.62}, {0.30, 0.44}}, 0.075));
    c.fill(chevrons, linear(g.at(0, 0.2), g.at(0, 0.7), {{0.0, hex(0xe4eef9)}, {1.0, hex(0x9ab6d6)}}));
}

void draw_credits_icon(Canvas& c) {
    Glyph g = glyph_of(c, 1.0);
    // Two ribbons crossing behind the medal, drawn before it so the medal covers their ends.
    c.fill(g.poly({{-0.50, -0.95}, {-0.10, -0.95}, {0.12, -0.15}, {-0.28, -0.15}}),
           linear(g.at(0, -1), g.at(0, 0), {{0.0, hex(0x3f74c8)}, {1.0, hex(0x1f3f7a)}}));
    c.fill(g.poly({{0.50, -0.95}, {0.10, -0.95}, {-0.12, -0.15}, {0.28, -0.15}}),
           linear(g.at(0, -1), g.at(0, 0), {{0.0, hex(0xd8464a)}, {1.0, hex(0x8a1f2c)}}));
    Shape medal = g.disc(0, 0.28, 0.62);
    c.shadow(medal, {0, g.len(0.04)}, g.len(0.08), 0.4);
    // The gradient's centre is moved up and left of the medal's centre.
    c.fill(medal, radial(g.at(-0.2, 0.05), g.len(0.9), g.len(0.9),
                         {{0.0, hex(0xfff0a8)}, {0.5, hex(0xf0c048)}, {1.0, hex(0xb07a1c)}}));
    c.fill(ring(g.at(0, 0.28), g.len(0.48), g.len(0.05)), solid(hex(0x9a6614, 0.7)));
    Shape st = star(g.at(0, 0.30), g.len(0.34), g.len(0.15), 5);
    // A soft copy of the star, moved down, acts as its shadow.
    c.fill(moved(st, {0, g.len(0.025)}), solid(hex(0x8a5a10, 0.6)), 1.0, g.len(0.03));
    c.fill(st, linear(g.at(0, -0.05), g.at(0, 0.6), {{0.0, hex(0xfffbe8)}, {1.0, hex(0xffe08a)}}));
}

void draw_credits_picture(Canvas& c) {
    Glyph g = glyph_of(c, 1.0);
    // A soft round light behind, with rays.
    c.fill(g.disc(0, 0, 0.98), radial(g.c, g.len(0.98), g.len(0.98),
                                      {{0.0, hex(0x3a6aa8, 0.85)}, {0.7, hex(0x1c3a66, 0.6)}, {1.0, hex(0x0e1e38, 0.0)}}),
           1.0, g.len(0.05));
    // Twelve rays every 30 degrees, each a thin triangle from the centre to a tip and a point 0.10
    // units to its left, clipped to the disc.
    for (int i = 0; i < 12; ++i) {
        double a = i * kPi / 6;
        Vec tip = g.c + rotate({0, -g.len(0.95)}, a);
        Vec l = g.c + rotate({-g.len(0.10), -g.len(0.95)}, a);
        c.fill(intersect(polygon({g.c, tip, l}), g.disc(0, 0, 0.95)), solid(hex(0xbcd6f5, 0.10)), 1.0, g.len(0.02),
               Blend::kScreen);
    }
    Glyph t = glyph_of(c, 0.78);
    // The cup is a rectangle on top of the lower half of a disc.
    Shape cup = unite(t.rect(-0.55, -0.78, 0.55, -0.25), intersect(t.disc(0, -0.25, 0.55), t.rect(-1, -0.25, 1, 1)));
    // Each handle is a ring clipped to the outside of the cup's side.
    Shape handles = unite(intersect(ring(t.at(-0.55, -0.42), t.len(0.24), t.len(0.1)), t.rect(-1, -1, -0.55, 1)),
                          intersect(ring(t.at(0.55, -0.42), t.len(0.24), t.len(0.1)), t.rect(0.55, -1, 1, 1)));
    Shape stand = unite({t.rect(-0.08, 0.25, 0.08, 0.52), t.rect(-0.30, 0.48, 0.30, 0.60, 0.04),
                         t.rect(-0.46, 0.60, 0.46, 0.82, 0.06)});
    Shape trophy = unite({cup, handles, stand});
    c.shadow(trophy, {0, t.len(0.05)}, t.len(0.08), 0.45);
    // A horizontal gradient with a bright band left of centre across the whole trophy.
    c.fill(trophy, linear(t.at(-0.6, 0), t.at(0.6, 0),
                          {{0.0, hex(0xb27a1c)}, {0.35, hex(0xffe27a)}, {0.6, hex(0xf2b83c)}, {1.0, hex(0x9a6414)}}));
    c.fill(t.line({{-0.32, -0.68}, {-0.32, -0.25}}, 0.06), solid(hex(0xffffff, 0.45)), 1.0, t.len(0.04));
    c.fill(star(t.at(0.05, -0.40), t.len(0.2), t.len(0.09), 5), solid(hex(0xfff6d8, 0.9)));
    c.fill(t.rect(-0.32, 0.64, 0.32, 0.76, 0.03), solid(hex(0x7a4e10, 0.45)));
}

void draw_cheats_icon(Canvas& c) {
    Glyph g = glyph_of(c, 1.0);
    // A hexagon grown by 0.08 units, then a smaller grown hexagon outlined inside it.
    Shape hexa = grow(regular(g.c, g.len(0.86), 6, 0), g.len(0.08));
    c.shadow(hexa, {0, g.len(0.03)}, g.len(0.06), 0.4);
    c.fill(hexa, linear(g.at(0, -1), g.at(0, 1), {{0.0, hex(0x9b7fe8)}, {0.55, hex(0x5b3fb0)}, {1.0, hex(0x2c1f66)}}));
    c.fill(outline(grow(regular(g.c, g.len(0.80), 6, 0), g.len(0.06)), g.len(0.05)),
           linear(g.at(0, -1), g.at(0, 1), {{0.0, hex(0xe8e0ff, 0.7)}, {1.0, hex(0xb0c4dc, 0.3)}}));
    Glyph k = glyph_of(c, 0.78);
    // The key at 78% scale sits inside the hexagon.
    white_glyph(c, k, key_shape(k));
}

}  // namespace artgen
