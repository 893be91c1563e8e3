// The code page as glibc's iconv converts it.

#include "text/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <string>

namespace Tallyforge {

namespace {

// Owns one iconv descriptor. The failure value from iconv_open is kept as is and tested by Ok, and
// only a descriptor that opened is closed.
class Iconv {
public:
    Iconv(const std::string& to, const std::string& from)
        : cd_(iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv() {
        if (Ok()) {
            iconv_close(cd_);
        }
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // The whole input converted, or nothing. A converter that holds back a character to
    // combine it with the next (1255, 1258) gives it up at the flush.
    std::optional<std::string> Convert(std::string_view input) const {
        // Resets the descriptor to its initial state, so shift state or a held character from an
        // earlier call cannot carry over. The input is copied because iconv needs a non-const
        // pointer.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string in(input);
        char out[16];
        char* inAt = in.data();
        std::size_t inLeft = in.size();
        char* outAt = out;
        std::size_t outLeft = sizeof out;
        // Fails on any iconv error, including output that overflows the 16-byte buffer. It also
        // fails when input is left unconverted or when the final flush fails.
        if (iconv(cd_, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1) ||
            inLeft != 0 ||
            iconv(cd_, nullptr, nullptr, &outAt, &outLeft) == static_cast<std::size_t>(-1)) {
            return std::nullopt;
        }
        return std::string(out, static_cast<std::size_t>(outAt - out));
    }

private:
    iconv_t cd_;
};

class IconvSystem : public CodePage::System {
public:
    explicit IconvSystem(const std::string& name)
        : decoder_("UTF-16LE", name), encoder_(name, "UTF-16LE") {}

    bool Ok() const { return decoder_.Ok() && encoder_.Ok(); }

    std::optional<char16_t> Decode(std::string_view bytes) const override {
        const std::optional<std::string> out = decoder_.Convert(bytes);
        // UTF-16LE output of exactly two bytes is one unit, assembled low byte first: 0xE9 0x00
        // gives U+00E9.
        if (!out || out->size() != 2) {
            return std::nullopt; // nothing, or more than one unit
        }
        return static_cast<char16_t>(static_cast<unsigned char>((*out)[0]) |
                                     static_cast<unsigned char>((*out)[1]) << 8);
    }

    std::optional<std::string> Encode(char16_t unit) const override {
        const char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        return encoder_.Convert(std::string_view(in, 2));
    }

private:
    Iconv decoder_;
    Iconv encoder_;
};

bool IsDoubleByteNumber(int number) {
    return number == 932 || number == 936 || number == 949 || number == 950;
}

bool IsKnown(int number) {
    return IsDoubleByteNumber(number) || number == 874 || (number >= 1250 && number <= 1258) ||
           number == CodePage::kUtf8;
}

} // namespace

CodePage CodePage::Build(int number) {
    if (!IsKnown(number)) {
        return Latin1();
    }
    const IconvSystem system("CP" + std::to_string(number));
    // A UTF-8 page is built even when iconv cannot open it, since FromSystem never asks the system
    // about UTF-8. Other numbers reach iconv as "CP" plus the number, such as CP949.
    if (number != kUtf8 && !system.Ok()) {
        return Latin1();
    }
    return FromSystem(number, system, IsDoubleByteNumber(number));
}

} // namespace Tallyforge
