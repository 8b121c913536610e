// The settings-file engine of the host services: reads and writes INI files
// the way the system's profile functions (GetPrivateProfileStringA /
// WritePrivateProfileStringA, code page 936) do, down to the bytes of the
// file they leave behind.
//
// The model is the one of the profile functions as Wine carries them out:
// the file is read into a list of sections and entries by the shared reader
// (rt/settings_text.h: blank lines dropped, blanks around names and values
// dropped) and, when a write changes anything, written out again whole from
// that list with CR LF line ends.
// A write that changes nothing leaves the file untouched.
#pragma once

#include <cstddef>
#include <optional>

#include "rt/types.h"

namespace rt::host::ini {

// How the settings file was found.
enum class FileState {
    kPresent,     // a file that can be read
    kMissing,     // no such file, but its folder exists (a write creates it)
    kUnusable,    // a missing folder, a folder in place of the file, nowhere
};

// What a read returns into a buffer of `buffer_size` bytes (the launcher's
// buffer holds 10240), its end marker included. *count, when asked for, is
// the function's result: the text's length, except when the cut falls
// inside a double-byte character: then the character is left out but the
// count is still buffer_size - 1.
Text read_value(FileState state, const Bytes& file, const Text& section, const Text& key,
                const Text& def, std::size_t buffer_size = 10240, std::size_t* count = nullptr);

struct WriteResult {
    bool ok = false;
    std::optional<Bytes> new_file;   // nothing when the file stays as it is
};
WriteResult write_value(FileState state, const Bytes& file, const Text& section, const Text& key,
                        const Text& value);

}  // namespace rt::host::ini
