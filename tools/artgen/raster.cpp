/*
 * Implements a rasteriser in which every shape is a closure that returns a signed distance, paired
 * with a bounding box. The primitives build these closures, and the combinators wrap copies of the
 * inner closures into new ones. A Paint closure gives a colour at any point. Canvas::fill visits
 * the pixels in the shape's box, clipped to the canvas, turns each distance into a coverage, and
 * blends the paint into the premultiplied px_ buffer. Draw calls stack in call order, and rgba8 or
 * rgb8 reads the finished buffer.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "dmath.h"

namespace artgen {

namespace {

// Stands for "unbounded": kAll spans ±kFar, and rotated treats a box edge below -kFar/2 as
// unbounded.
constexpr double kFar = 1e9;

double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }

Box join(const Box& a, const Box& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
// When the boxes do not overlap, the result is inverted (x0 > x1), and fill's loops then run zero
// times.
Box meet(const Box& a, const Box& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}
Box widen(const Box& b, double by) { return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by}; }
const Box kAll{-kFar, -kFar, kFar, kFar};

// Starts inverted so the first point sets every edge; an empty list stays inverted and draws
// nothing.
Box box_of(const std::vector<Vec>& pts, double pad) {
    Box b{kFar, kFar, -kFar, -kFar};
    for (const Vec& p : pts) {
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
    }
    return widen(b, pad);
}

// Distance to a segment.
double seg_dist(Vec p, Vec a, Vec b) {
    Vec pa = p - a, ba = b - a;
    double len2 = dot(ba, ba);
    double h = len2 > 0 ? dm::clamp(dot(pa, ba) / len2, 0.0, 1.0) : 0.0;
    return length(pa - ba * h);
}

// Expects at least one stop, ordered by ascending at. Two stops at the same position give span 0
// and pick the later colour. Example: stops at 0 and 1 with t=0.25 give eased f=0.15625.
Rgba sample_stops(const std::vector<Stop>& stops, double t) {
    if (t <= stops.front().at) return stops.front().colour;
    if (t >= stops.back().at) return stops.back().colour;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].at) {
            double span = stops[i].at - stops[i - 1].at;
            double f = span > 0 ? (t - stops[i - 1].at) / span : 1.0;
            f = f * f * (3.0 - 2.0 * f);   // eased, so that stops leave no creases
            return mix(stops[i - 1].colour, stops[i].colour, f);
        }
    }
    return stops.back().colour;
}

}  // namespace

double length(Vec v) { return std::sqrt(v.x * v.x + v.y * v.y); }

Vec rotate(Vec v, double angle) {
    double c = dm::cos(angle), s = dm::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Reads 0xRRGGBB; bits above the low 24 are ignored.
Rgba hex(std::uint32_t rgb, double alpha) {
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

// Example: opaque red mixed at t=0.5 with any fully transparent colour gives pa=0.5, pb=0, so the
// result is red with alpha 0.5. When both alphas are zero, the channels are lerped plainly.
Rgba mix(const Rgba& a, const Rgba& b, double t) {
    // Interpolated premultiplied, so that fading to transparent keeps the hue.
    double pa = a.a * (1 - t), pb = b.a * t;
    double al = pa + pb;
    if (al <= 0) return {dm::mix(a.r, b.r, t), dm::mix(a.g, b.g, t), dm::mix(a.b, b.b, t), 0.0};
    return {(a.r * pa + b.r * pb) / al, (a.g * pa + b.g * pb) / al, (a.b * pa + b.b * pb) / al, al};
}

Rgba with_alpha(const Rgba& c, double alpha) { return {c.r, c.g, c.b, alpha}; }

// --- primitives ------------------------------------------------------------

Shape everywhere() {
    // Negative at every point, so fill covers the whole canvas after clipping the kAll box.
    return {[](Vec) { return -kFar; }, kAll};
}

Shape circle(Vec c, double r) {
    return {[c, r](Vec p) { return length(p - c) - r; }, {c.x - r, c.y - r, c.x + r, c.y + r}};
}

// The box uses the larger radius so it holds the ellipse at any angle. At the centre k1 is 0, so
// the result is minus the smaller radius.
Shape ellipse(Vec c, double rx, double ry, double angle) {
    double ext = std::max(rx, ry);
    return {[c, rx, ry, angle](Vec p) {
                Vec q = rotate(p - c, -angle);
                double k0 = length({q.x / rx, q.y / ry});
                double k1 = length({q.x / (rx * rx), q.y / (ry * ry)});
                if (k1 == 0) return -std::min(rx, ry);
                return k0 * (k0 - 1.0) / k1;
            },
            {c.x - ext, c.y - ext, c.x + ext, c.y + ext}};
}

Shape rect(double x0, double y0, double x1, double y1) { return rounded_rect(x0, y0, x1, y1, 0.0); }

// The corners are pulled in by radius and the distance is then reduced by radius. Example: rect
// 0..10, radius 0, p=(12,5) gives qx=2, qy=-5 and a distance of 2.
Shape rounded_rect(double x0, double y0, double x1, double y1, double radius) {
    Vec c{(x0 + x1) / 2, (y0 + y1) / 2};
    Vec half{(x1 - x0) / 2, (y1 - y0) / 2};
    return {[c, half, radius](Vec p) {
                double qx = std::fabs(p.x - c.x) - (half.x - radius);
                double qy = std::fabs(p.y - c.y) - (half.y - radius);
                double outside = length({std::max(qx, 0.0), std::max(qy, 0.0)});
                return outside + std::min(std::max(qx, qy), 0.0) - radius;
            },
            {x0, y0, x1, y1}};
}

// Needs at least one vertex and accepts either winding. The unsigned distance is the smallest
// distance to any edge, and the sign comes from a crossing test.
Shape polygon(std::vector<Vec> v) {
    Box b = box_of(v, 0);
    return {[v](Vec p) {
                double d = dot(p - v[0], p - v[0]);
                double s = 1.0;
                for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
                    Vec e = v[j] - v[i];
                    Vec w = p - v[i];
                    double ee = dot(e, e);
                    double h = ee > 0 ? dm::clamp(dot(w, e) / ee, 0.0, 1.0) : 0.0;
                    Vec bb = w - e * h;
                    d = std::min(d, dot(bb, bb));
                    // Counts edges that straddle p.y with p on one side; each such crossing flips
                    // s, so an odd count makes the result negative (inside).
                    bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
                    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
                }
                return s * std::sqrt(d);
            },
            b};
}

Shape capsule(Vec a, Vec b, double r) {
    // The box is the segment's box padded by the radius.
    return {[a, b, r](Vec p) { return seg_dist(p, a, b) - r; }, box_of({a, b}, r)};
}

// A band of the given width centred on the circle of the given radius.
Shape ring(Vec c, double radius, double width) { return outline(circle(c, radius), width); }

// Builds 2*points vertices, alternating outer and inner radius, pi/points apart, with the first
// vertex straight up when angle is 0. Example: 5 points gives 10 vertices 36° apart.
Shape star(Vec c, double outer, double inner, int points, double angle) {
    std::vector<Vec> v;
    for (int i = 0; i < points * 2; ++i) {
        double a = angle - dm::kPi / 2 + i * dm::kPi / points;
        double r = (i % 2 == 0) ? outer : inner;
        v.push_back({c.x + r * dm::cos(a), c.y + r * dm::sin(a)});
    }
    return polygon(v);
}

Shape regular(Vec c, double radius, int sides, double angle) {
    std::vector<Vec> v;
    for (int i = 0; i < sides; ++i) {
        double a = angle - dm::kPi / 2 + i * 2 * dm::kPi / sides;
        v.push_back({c.x + radius * dm::cos(a), c.y + radius * dm::sin(a)});
    }
    return polygon(v);
}

// The normal is normalised, so the value is a true distance for any non-zero length.
Shape half_plane(Vec point, Vec normal) {
    double n = length(normal);
    Vec u{normal.x / n, normal.y / n};
    return {[point, u](Vec p) { return dot(p - point, u); }, kAll};
}

// With fewer than two points, d stays kFar and nothing is drawn.
Shape polyline(const std::vector<Vec>& pts, double radius) {
    return {[pts, radius](Vec p) {
                double d = kFar;
                for (std::size_t i = 1; i < pts.size(); ++i) d = std::min(d, seg_dist(p, pts[i - 1], pts[i]));
                return d - radius;
            },
            box_of(pts, radius)};
}

// --- combinations ------------------------------------------------------------

Shape unite(const Shape& a, const Shape& b) {
    // The std::function copies make the result independent of the lifetimes of a and b.
    auto da = a.dist, db = b.dist;
    return {[da, db](Vec p) { return std::min(da(p), db(p)); }, join(a.box, b.box)};
}

// parts must not be empty.
Shape unite(const std::vector<Shape>& parts) {
    Shape s = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) s = unite(s, parts[i]);
    return s;
}

Shape intersect(const Shape& a, const Shape& b) {
    auto da = a.dist, db = b.dist;
    return {[da, db](Vec p) { return std::max(da(p), db(p)); }, meet(a.box, b.box)};
}

Shape subtract(const Shape& a, const Shape& b) {
    auto da = a.dist, db = b.dist;
    // Removing area cannot enlarge a shape, so a's box still bounds the result.
    return {[da, db](Vec p) { return std::max(da(p), -db(p)); }, a.box};
}

Shape outline(const Shape& s, double width) {
    auto d = s.dist;
    double h = width / 2;
    // The band extends width/2 to either side of the edge, so the box grows by that much.
    return {[d, h](Vec p) { return std::fabs(d(p)) - h; }, widen(s.box, h)};
}

Shape grow(const Shape& s, double by) {
    auto d = s.dist;
    // A shrunk shape stays inside its old box, so only growth widens the box.
    return {[d, by](Vec p) { return d(p) - by; }, widen(s.box, std::max(by, 0.0))};
}

Shape rotated(const Shape& s, Vec c, double angle) {
    auto d = s.dist;
    // The rotated box: the box of the rotated corners.
    std::vector<Vec> corners{{s.box.x0, s.box.y0}, {s.box.x1, s.box.y0}, {s.box.x0, s.box.y1}, {s.box.x1, s.box.y1}};
    for (Vec& v : corners) v = c + rotate(v - c, angle);
    // Unbounded boxes stay kAll rather than being rebuilt from their rotated corners.
    Box b = (s.box.x0 <= -kFar / 2) ? kAll : box_of(corners, 0);
    // Evaluates the original shape at the inversely rotated point.
    return {[d, c, angle](Vec p) { return d(c + rotate(p - c, -angle)); }, b};
}

Shape moved(const Shape& s, Vec by) {
    auto d = s.dist;
    return {[d, by](Vec p) { return d(p - by); }, {s.box.x0 + by.x, s.box.y0 + by.y, s.box.x1 + by.x, s.box.y1 + by.y}};
}

// --- paints ------------------------------------------------------------------

Paint solid(const Rgba& c) {
    return [c](Vec) { return c; };
}

Paint linear(Vec from, Vec to, std::vector<Stop> stops) {
    Vec d = to - from;
    double len2 = dot(d, d);
    // t is the projection onto from→to divided by its squared length: 0 at from and 1 at to.
    // Example: from (0,0) to (100,0) gives t=0.25 at x=25.
    return [from, d, len2, stops](Vec p) { return sample_stops(stops, dot(p - from, d) / len2); };
}

Paint radial(Vec c, double rx, double ry, std::vector<Stop> stops) {
    // t is the elliptical distance from the centre, reaching 1 on the ellipse with radii rx and
    // ry.
    return [c, rx, ry, stops](Vec p) { return sample_stops(stops, length({(p.x - c.x) / rx, (p.y - c.y) / ry})); };
}

Paint gaussian(Vec c, double sx, double sy, const Rgba& col) {
    return [c, sx, sy, col](Vec p) {
        double dx = (p.x - c.x) / sx, dy = (p.y - c.y) / sy;
        // One sigma away on one axis gives exp(-0.5) ≈ 0.61 of the colour's alpha.
        return with_alpha(col, col.a * dm::exp(-0.5 * (dx * dx + dy * dy)));
    };
}

// --- canvas ------------------------------------------------------------------

Canvas::Canvas(int width, int height) : w_(width), h_(height), px_(static_cast<std::size_t>(width) * height * 4, 0.0) {}

// Does no bounds check; fill keeps x and y inside the canvas. Over is premultiplied source-over,
// and screen applies s + d - s·d to every channel including alpha (0.5 over 0.5 gives 0.75).
void Canvas::blend_pixel(int x, int y, const Rgba& c, double cover, Blend blend) {
    double* d = &px_[(static_cast<std::size_t>(y) * w_ + x) * 4];
    double a = dm::clamp(c.a * cover, 0.0, 1.0);
    if (a <= 0) return;
    double sr = c.r * a, sg = c.g * a, sb = c.b * a;
    if (blend == Blend::kOver) {
        d[0] = sr + d[0] * (1 - a);
        d[1] = sg + d[1] * (1 - a);
        d[2] = sb + d[2] * (1 - a);
        d[3] = a + d[3] * (1 - a);
    } else {
        d[0] = sr + d[0] - sr * d[0];
        d[1] = sg + d[1] - sg * d[1];
        d[2] = sb + d[2] - sb * d[2];
        d[3] = a + d[3] - a * d[3];
    }
}

void Canvas::fill(const Shape& shape, const Paint& paint, double opacity, double soft, Blend blend) {
    // The widening by soft+1 reaches the part of the ramp that lies outside the edge, up to soft/2
    // beyond it.
    Box b = meet(widen(shape.box, soft + 1), {0, 0, static_cast<double>(w_), static_cast<double>(h_)});
    int x0 = static_cast<int>(std::floor(b.x0)), y0 = static_cast<int>(std::floor(b.y0));
    int x1 = static_cast<int>(std::ceil(b.x1)), y1 = static_cast<int>(std::ceil(b.y1));
    for (int y = std::max(y0, 0); y < std::min(y1, h_); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, w_); ++x) {
            // Samples each pixel at its centre.
            Vec p{x + 0.5, y + 0.5};
            double d = shape.dist(p);
            double cover;
            if (soft <= 0.0) {
                cover = d <= 0 ? 1.0 : 0.0;   // a hard edge
            } else if (soft <= 1.0) {
                // With soft=1, coverage is 1 at d=-0.5, 0.5 on the edge, and 0 at d=0.5.
                cover = dm::clamp(0.5 - d / soft, 0.0, 1.0);
            } else {
                // Ramps through dm::smoothstep across the band from d=soft/2 outside to d=-soft/2
                // inside.
                cover = dm::smoothstep(soft / 2, -soft / 2, d);
            }
            // Skipping these pixels avoids evaluating the paint where nothing shows.
            if (cover <= 0) continue;
            blend_pixel(x, y, paint(p), cover * opacity, blend);
        }
    }
}

void Canvas::fill_all(const Paint& paint, double opacity, Blend blend) {
    // A hard edge is enough here because the rect contains every pixel centre.
    fill(rect(0, 0, w_, h_), paint, opacity, 0.0, blend);
}

void Canvas::glow(Vec c, double sx, double sy, const Rgba& col, Blend blend) {
    // The rect cuts the Gaussian at 3 sigma, where it has fallen to about 1% of the alpha.
    fill(rect(c.x - 3 * sx, c.y - 3 * sy, c.x + 3 * sx, c.y + 3 * sy), gaussian(c, sx, sy, col), 1.0, 0.0, blend);
}

void Canvas::shadow(const Shape& shape, Vec offset, double blur, double alpha) {
    // Uses blur as the soft width and the default over blend.
    fill(moved(shape, offset), solid(hex(0x000000, alpha)), 1.0, blur);
}

namespace {
// Rounds to nearest after clamping, so 0.5 maps to 128.
std::uint8_t to8(double v) { return static_cast<std::uint8_t>(std::floor(dm::clamp(v, 0.0, 1.0) * 255.0 + 0.5)); }
}  // namespace

// Divides out the premultiplication. Pixels whose alpha rounds to 0 keep zero colour, which avoids
// dividing by a near-zero alpha.
std::vector<std::uint8_t> Canvas::rgba8() const {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w_) * h_ * 4);
    for (std::size_t i = 0; i < out.size(); i += 4) {
        double a = px_[i + 3];
        std::uint8_t a8 = to8(a);
        out[i + 3] = a8;
        if (a8 == 0) continue;
        out[i + 0] = to8(px_[i + 0] / a);
        out[i + 1] = to8(px_[i + 1] / a);
        out[i + 2] = to8(px_[i + 2] / a);
    }
    return out;
}

// The premultiplied channels are used unchanged, which equals compositing onto black.
std::vector<std::uint8_t> Canvas::rgb8() const {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w_) * h_ * 3);
    for (std::size_t i = 0, j = 0; j < out.size(); i += 4, j += 3) {
        out[j + 0] = to8(px_[i + 0]);
        out[j + 1] = to8(px_[i + 1]);
        out[j + 2] = to8(px_[i + 2]);
    }
    return out;
}

}  // namespace artgen
