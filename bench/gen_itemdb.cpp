// gen_itemdb LINES PATH SEED: writes an invented item DB of LINES lines for benchmarks.

#include "itemdbgen.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s LINES PATH SEED\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    // The line count is read in base 10 only, while the seed below uses base 0, so "0x2A", "052"
    // and "42" all give the seed 42.
    const unsigned long long lines = std::strtoull(argv[1], &end, 10);
    // An empty argument would parse as 0 with end already on its terminator, so it is refused
    // separately; any trailing byte is refused too.
    if (*argv[1] == '\0' || *end != '\0') {
        std::fprintf(stderr, "%s: not a line count: %s\n", argv[0], argv[1]);
        return 2;
    }
    const unsigned long long seed = std::strtoull(argv[3], &end, 0);
    if (*argv[3] == '\0' || *end != '\0') {
        std::fprintf(stderr, "%s: not a seed: %s\n", argv[0], argv[3]);
        return 2;
    }
    // Exit code 2 means bad arguments; 1 means the file could not be written.
    if (!WriteGeneratedItemDb(argv[2], lines, seed)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
