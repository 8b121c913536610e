// artgen OUTPUT_DIR: draws and synthesises every carried picture and sound
// into OUTPUT_DIR (normally resources/art).
#include <cstdio>
#include <exception>
#include <string>

#include "artgen.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: artgen OUTPUT_DIR\n");
        return 2;
    }
    try {
        std::string error;
        if (!artgen::write_all(argv[1], &error)) {
            std::fprintf(stderr, "artgen: %s\n", error.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "artgen: %s\n", e.what());
        return 1;
    }
    std::printf("artgen: wrote %zu files to %s\n", artgen::assets().size(), argv[1]);
    return 0;
}
