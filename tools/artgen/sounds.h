// The synthesised sounds: interleaved 16-bit stereo samples.
#pragma once

#include <cstdint>
#include <vector>

namespace artgen {

constexpr int kAlertRate = 44100;
constexpr int kAlertFrames = 42880;   // about 0.97 s
constexpr int kCheckRate = 48000;
constexpr int kCheckFrames = 32256;   // 0.672 s

// A two-note bell chime, rising, with a soft start and end.
std::vector<std::int16_t> alert_chime();
// Two short falling blips: a gentle warning.
std::vector<std::int16_t> check_blip();

}  // namespace artgen
