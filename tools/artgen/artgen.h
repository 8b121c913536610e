// The generator of the launcher's carried pictures and sounds. Every asset is
// drawn or synthesised from code, so the same program always writes the same
// bytes; resources/art/ holds its committed output.
#pragma once

#include <string>
#include <vector>

#include "encode.h"

namespace artgen {

enum class Kind { kPng, kJpeg, kWav, kIco };

struct AssetInfo {
    std::string name;   // the catalogue name of the carried resource
    std::string file;   // the file name in resources/art/
    Kind kind;
    int width, height;  // pictures only (an icon: its largest image)
};

// Every asset the generator makes, in a fixed order.
const std::vector<AssetInfo>& assets();
// Makes one asset's file content; throws std::invalid_argument for an
// unknown name.
Bytes make(const std::string& name);
// Makes them all (in parallel), in the order of assets().
std::vector<Bytes> make_all();
// Writes every asset into `dir` (which must exist). False, with a message,
// when a file could not be written.
bool write_all(const std::string& dir, std::string* error);

}  // namespace artgen
