// The code page as Windows converts it: MultiByteToWideChar, and WideCharToMultiByte without
// best-fit look-alikes, a character that needs the default character counting as none.

#include "text/codepage.h"

#include <windows.h>

namespace Tallyforge {

namespace {

class WindowsSystem : public CodePage::System {
public:
    explicit WindowsSystem(UINT number) : number_(number) {}

    // MB_ERR_INVALID_CHARS makes an incomplete or invalid sequence fail instead of decoding to a
    // replacement character. Only a result of exactly one unit counts.
    std::optional<char16_t> Decode(std::string_view bytes) const override {
        wchar_t out[4];
        const int n = MultiByteToWideChar(number_, MB_ERR_INVALID_CHARS, bytes.data(),
                                          static_cast<int>(bytes.size()), out, 4);
        if (n != 1) {
            return std::nullopt;
        }
        return static_cast<char16_t>(out[0]);
    }

    std::optional<std::string> Encode(char16_t unit) const override {
        const wchar_t in = static_cast<wchar_t>(unit);
        char out[8];
        BOOL usedDefault = FALSE;
        const int n = WideCharToMultiByte(number_, WC_NO_BEST_FIT_CHARS, &in, 1, out,
                                          static_cast<int>(sizeof out), nullptr, &usedDefault);
        // A unit the page lacks comes back as the default character with usedDefault set, so that
        // case counts as having no bytes.
        if (n <= 0 || usedDefault) {
            return std::nullopt;
        }
        return std::string(out, static_cast<std::size_t>(n));
    }

private:
    UINT number_;
};

} // namespace

CodePage CodePage::Build(int number) {
    if (number == kUtf8) {
        return FromSystem(number, WindowsSystem(CP_UTF8), false);
    }
    CPINFO info{};
    // A failed lookup, or a page whose characters can take more than two bytes, falls back to
    // Latin-1. A MaxCharSize of 2 selects the pair tables.
    if (number <= 0 || !GetCPInfo(static_cast<UINT>(number), &info) || info.MaxCharSize > 2) {
        return Latin1();
    }
    return FromSystem(number, WindowsSystem(static_cast<UINT>(number)), info.MaxCharSize == 2);
}

} // namespace Tallyforge
