#pragma once
// The break that ends a line of the item DB file, as the file had it. Plain C++, no Qt.

#include <cstdint>
#include <string_view>

namespace Tallyforge {

// None only ends the last line of a file that has no break at its very end.
enum class LineBreak : std::uint8_t { None, CrLf, Lf, Cr };

// The bytes of a break as the file holds them.
constexpr std::string_view BreakBytes(LineBreak lineBreak) noexcept {
    switch (lineBreak) {
    case LineBreak::CrLf:
        return "\r\n";
    case LineBreak::Lf:
        return "\n";
    case LineBreak::Cr:
        return "\r";
    case LineBreak::None:
        break;
    }
    return {};
}

} // namespace Tallyforge
