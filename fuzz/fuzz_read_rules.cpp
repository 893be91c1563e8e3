// The line store's split against the read rules done the slow, obvious way, one byte at a time;
// then the saved text, handed out in small pieces and read again, must give the same lines, and
// be exactly the text up to its first NUL byte: every line with the break it was read with.
#include "core/linestore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace Tallyforge;

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Also gives the number of the line in which a NUL byte ended the text (0: none).
std::vector<std::string> ReferenceSplit(const std::uint8_t* data, std::size_t size,
                                        std::size_t& nulLine) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    nulLine = 0;
    while (i < size) {
        if (data[i] == 0) {
            nulLine = lines.size() + 1; // the NUL starts a line
            break;
        }
        std::string line;
        while (i < size && data[i] != '\r' && data[i] != '\n' && data[i] != 0) {
            line += static_cast<char>(data[i]);
            ++i;
        }
        lines.push_back(line);
        if (i < size && data[i] == 0) {
            nulLine = lines.size(); // the NUL stood inside this line
            break;
        }
        if (i < size && data[i] == '\r') {
            ++i;
        }
        if (i < size && data[i] == '\n') {
            ++i;
        }
    }
    return lines;
}

ByteBuffer BufferOf(const void* data, std::size_t size) {
    ByteBuffer buffer(size);
    if (size != 0) {
        std::memcpy(buffer.data(), data, size);
    }
    return buffer;
}

void CheckLines(const LineStore& store, const std::vector<std::string>& expected) {
    Check(store.size() == expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        Check(store.Line(i) == expected[i]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t expectedNul = 0;
    const std::vector<std::string> expected = ReferenceSplit(data, size, expectedNul);
    std::size_t nulLine = 0;
    const LineStore store = LineStore::FromFileText(BufferOf(data, size), &nulLine);
    CheckLines(store, expected);
    Check(nulLine == expectedNul);

    // Pieces of a few bytes, so that lines and their breaks fall across piece boundaries.
    const std::size_t pieceSize = 1 + size % 7;
    std::string saved;
    Check(store.WriteFileText(pieceSize, [&saved, pieceSize](const char* bytes, std::size_t n) {
        Check(n != 0 && n <= pieceSize);
        saved.append(bytes, n);
        return true;
    }));
    const void* nul = size == 0 ? nullptr : std::memchr(data, 0, size);
    const std::size_t kept =
        nul == nullptr ? size
                       : static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data);
    Check(saved == std::string_view(reinterpret_cast<const char*>(data), kept));
    Check(store.FileTextSize() == saved.size());

    CheckLines(LineStore::FromFileText(BufferOf(saved.data(), saved.size())), expected);
    return 0;
}
