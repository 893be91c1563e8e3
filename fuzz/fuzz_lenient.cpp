// Feeds arbitrary bytes to the Upper reading under a few locale descriptions. It may only end in
// its overflow or type-cast error, and a text the editor's integer syntax accepts must read as
// that same value in every locale.

#include "core/exceptions.h"
#include "flags/upperflags.h"
#include "record/inttext.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

using namespace Tallyforge;

namespace {

const std::array<LocaleDescription, 4> kLocales{{
    {".", ",", "True", "False"},
    {",", ".", "Wahr", "Falsch"},
    {",", "\xA0", "Vrai", "Faux"},
    {",", " ", "", ""},
}};

std::optional<std::int32_t> EditorInteger(std::string_view text) {
    try {
        return TextToInt(text);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> expected = EditorInteger(text);
    for (const LocaleDescription& locale : kLocales) {
        try {
            const std::int32_t value = LenientTextToInt(text, locale);
            if (expected && value != *expected) {
                std::abort();
            }
        } catch (const EVariantOverflowError&) {
            if (expected) {
                std::abort();
            }
        } catch (const EVariantTypeCastError&) {
            if (expected) {
                std::abort();
            }
        }
    }
    return 0;
}
