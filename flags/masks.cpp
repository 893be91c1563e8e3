#include "flags/masks.h"

#include "record/inttext.h"

namespace Tallyforge {

namespace {

template <std::size_t N> std::int32_t MaskOfBits(const std::array<bool, N>& checked) {
    static_assert(N < 32, "bit 31 would make the mask negative");
    std::int32_t mask = 0;
    for (std::size_t bit = 0; bit < N; ++bit) {
        if (checked[bit]) {
            mask |= std::int32_t{1} << bit;
        }
    }
    return mask;
}

} // namespace

std::int32_t ClassMaskOfBits(const std::array<bool, kClassBoxCount>& checked) {
    return MaskOfBits(checked);
}

std::int32_t PlaceMaskOfBits(const std::array<bool, kPlaceBoxCount>& checkedByBit) {
    return MaskOfBits(checkedByBit);
}

std::string MaskText(std::int32_t mask) {
    return mask > 0 ? IntToText(mask) : std::string();
}

std::int32_t LimitPlaceValue(std::int32_t value) {
    constexpr std::uint32_t kLargestKept = 32768;
    if (static_cast<std::uint32_t>(value) > kLargestKept) {
        return 65535;
    }
    return value;
}

} // namespace Tallyforge
