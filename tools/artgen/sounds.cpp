/*
 * Synthesises two short stereo cues and returns them as interleaved 16-bit samples, left then
 * right per frame. Each public function starts from a silent Stereo buffer of fixed length, adds
 * notes into it, adds an echo, and then calls finish. The helpers only add onto what is already
 * there, so overlapping notes sum. finish must come last, because it scales the whole buffer
 * against its loudest sample.
 */
#include "sounds.h"

#include <algorithm>
#include <cmath>

#include "dmath.h"

namespace artgen {

namespace {

// Samples are doubles, so mixed notes may exceed 1 until finish normalises them.
struct Stereo {
    std::vector<double> left, right;
    explicit Stereo(int frames) : left(frames, 0.0), right(frames, 0.0) {}
};

// A struck bell: a few partials, each fading at its own pace.
void add_bell(Stereo& s, int rate, double start, double freq, double gain, double pan) {
    struct Partial {
        double ratio, level, decay;
    };
    const Partial partials[] = {
        {1.0, 1.00, 0.42}, {2.0, 0.38, 0.22}, {2.76, 0.16, 0.12}, {4.07, 0.07, 0.07}, {0.5, 0.10, 0.55},
    };
    int first = static_cast<int>(start * rate);
    // With gain 1 and pan 0.15, left gets 0.85 and right gets 1.15.
    double gl = gain * (1.0 - pan) , gr = gain * (1.0 + pan);
    // The bell rings on to the end of the buffer; a start beyond the end adds nothing.
    for (int i = first; i < static_cast<int>(s.left.size()); ++i) {
        double t = static_cast<double>(i - first) / rate;
        double attack = std::min(1.0, t / 0.004);   // 4 ms, no click
        double v = 0;
        for (const Partial& p : partials) {
            v += p.level * dm::exp(-t / p.decay) * dm::sin(2 * dm::kPi * freq * p.ratio * t);
        }
        v *= attack;
        s.left[i] += v * gl;
        s.right[i] += v * gr;
    }
}

// A short soft-square tone whose pitch sinks a little while it sounds.
void add_blip(Stereo& s, int rate, double start, double length, double freq, double gain) {
    int first = static_cast<int>(start * rate);
    int count = static_cast<int>(length * rate);
    double phase = 0;
    for (int n = 0; n < count && first + n < static_cast<int>(s.left.size()); ++n) {
        double t = static_cast<double>(n) / rate;
        // The pitch falls linearly by 8% over the note: 987.77 Hz ends near 908.7 Hz.
        double f = freq * (1.0 - 0.08 * t / length);
        // Accumulating the phase keeps the wave continuous while the frequency glides.
        phase += 2 * dm::kPi * f / rate;
        double env = std::min(1.0, t / 0.003) * dm::exp(-t / (length * 0.45));
        double tail = std::min(1.0, (length - t) / 0.01);   // ends at zero
        // Odd harmonics at falling levels round off a square wave.
        double v = dm::sin(phase) + 0.30 * dm::sin(3 * phase) + 0.12 * dm::sin(5 * phase);
        v *= env * tail * gain;
        s.left[first + n] += v;
        s.right[first + n] += v;
    }
}

// Adds a quiet echo of everything so far: a sense of room.
void add_echo(Stereo& s, int rate, double delay, double level) {
    int d = static_cast<int>(delay * rate);
    // Walking backwards means i - d is always read before it gets its own echo, so each sound
    // repeats only once. The echo also crosses from each channel to the other.
    for (int i = static_cast<int>(s.left.size()) - 1; i >= d; --i) {
        s.left[i] += s.right[i - d] * level;
        s.right[i] += s.left[i - d] * level;
    }
}

// Fades both ends, scales the loudest sample to `peak` and rounds to 16 bits.
std::vector<std::int16_t> finish(Stereo& s, int rate, double fade_in, double fade_out, double peak) {
    int frames = static_cast<int>(s.left.size());
    int fin = static_cast<int>(fade_in * rate), fout = static_cast<int>(fade_out * rate);
    double loudest = 0;
    for (int i = 0; i < frames; ++i) {
        double g = 1.0;
        // A fade of zero frames is skipped, because i < 0 never holds.
        if (i < fin) g = dm::smoothstep(0.0, 1.0, static_cast<double>(i) / fin);
        if (i >= frames - fout) g *= dm::smoothstep(0.0, 1.0, static_cast<double>(frames - 1 - i) / fout);
        s.left[i] *= g;
        s.right[i] *= g;
        loudest = std::max({loudest, std::fabs(s.left[i]), std::fabs(s.right[i])});
    }
    // With peak 0.70, the loudest sample becomes about 22937. An all-silent buffer gets scale 0
    // and comes out as zeros.
    double scale = loudest > 0 ? peak * 32767.0 / loudest : 0.0;
    std::vector<std::int16_t> out;
    out.reserve(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        out.push_back(static_cast<std::int16_t>(std::floor(s.left[i] * scale + 0.5)));
        out.push_back(static_cast<std::int16_t>(std::floor(s.right[i] * scale + 0.5)));
    }
    return out;
}

}  // namespace

std::vector<std::int16_t> alert_chime() {
    Stereo s(kAlertFrames);
    add_bell(s, kAlertRate, 0.000, 783.99, 1.0, -0.15);   // G5
    // These two bells start together at 0.14 s and form a chord.
    add_bell(s, kAlertRate, 0.140, 1046.50, 0.9, 0.15);   // C6
    add_bell(s, kAlertRate, 0.140, 1318.51, 0.35, 0.15);  // E6, the chord's colour
    add_echo(s, kAlertRate, 0.090, 0.18);
    return finish(s, kAlertRate, 0.002, 0.250, 0.70);
}

std::vector<std::int16_t> check_blip() {
    Stereo s(kCheckFrames);
    add_blip(s, kCheckRate, 0.000, 0.110, 987.77, 1.0);   // B5
    add_blip(s, kCheckRate, 0.150, 0.160, 739.99, 0.9);   // F#5
    add_echo(s, kCheckRate, 0.120, 0.22);
    return finish(s, kCheckRate, 0.001, 0.200, 0.60);
}

}  // namespace artgen
