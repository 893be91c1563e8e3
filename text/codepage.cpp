/*
 * Turns bytes into UTF-16 text and back through lookup tables built from a conversion system's
 * answers about every byte and every candidate pair. FromSystem fills the tables through Learn,
 * which keeps a mapping only when the character encodes back to the very same bytes. Decode walks
 * the bytes and tries a pair wherever lead_ marks the byte, and Encode reverses through encode_. A
 * UTF-8 page keeps no tables and goes through DecodeUtf8 and EncodeUtf8 instead.
 */
#include "text/codepage.h"

namespace Tallyforge {

namespace {

// Packs two bytes as lead * 256 + trail, both the index into pairs_ and the value encode_ stores
// for a pair: 0xBC 0xF6 gives 0xBCF6. It reads two bytes, so the view must hold at least two.
std::uint16_t PairIndex(std::string_view pair) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(pair[0]) << 8 |
                                      static_cast<unsigned char>(pair[1]));
}

bool IsC1Control(char16_t unit) {
    return unit >= 0x80 && unit <= 0x9F;
}

bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// Above U+FFFF it writes a surrogate pair. For U+1F600, subtracting 0x10000 leaves 0xF600, giving
// 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00. It returns the position after the last unit
// written.
char16_t* PutUtf16(char16_t* out, char32_t c) {
    if (c < 0x10000) {
        *out++ = static_cast<char16_t>(c);
        return out;
    }
    c -= 0x10000;
    *out++ = static_cast<char16_t>(0xD800 + (c >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    return out;
}

// The length of a well-formed UTF-8 sequence at the start of `bytes` and its code point, or 0.
std::size_t Utf8Sequence(std::string_view bytes, char32_t& c) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char first = at(0);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (first < 0x80) {
        c = first;
        return 1;
    } else if (first >= 0xC2 && first <= 0xDF) {
        length = 2, minimum = 0x80, c = first & 0x1Fu;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3, minimum = 0x800, c = first & 0x0Fu;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4, minimum = 0x10000, c = first & 0x07u;
    } else {
        return 0;
    }
    if (bytes.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((at(i) & 0xC0) != 0x80) {
            return 0;
        }
        c = (c << 6) | (at(i) & 0x3Fu);
    }
    // Rejects the overlong forms the first-byte check lets through (E0 80 80 builds 0, below
    // 0x800), code points past U+10FFFF, and surrogates. E2 82 AC builds 0x2, then 0x82, then
    // 0x20AC, and returns 3.
    if (c < minimum || c > 0x10FFFF || IsSurrogate(c)) {
        return 0;
    }
    return length;
}

// The only caller lets no surrogate or NUL through. U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29
// = 0xA9.
void AppendUtf8(std::string& bytes, char32_t c) {
    const auto put = [&](char32_t byte) { bytes.push_back(static_cast<char>(byte)); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}

} // namespace

CodePage CodePage::Latin1() {
    CodePage latin1;
    latin1.encode_.assign(0x10000, kNoBytes);
    for (unsigned byte = 0; byte < 256; ++byte) {
        latin1.single_[byte] = static_cast<char16_t>(byte);
        // Unit 0 gets no bytes, so Encode refuses U+0000 here too. lead_ stays all false, so the
        // empty pairs_ is never read.
        if (byte != 0) {
            latin1.encode_[byte] = static_cast<std::uint16_t>(byte);
        }
    }
    return latin1;
}

CodePage CodePage::FromSystem(int number, const System& system, bool doubleByte) {
    CodePage page;
    page.number_ = number;
    if (number == kUtf8) {
        page.kind_ = Kind::Utf8;
        // These are the first bytes Utf8Sequence accepts. The tables stay empty and the system is
        // never asked, since Decode and Encode switch to the UTF-8 paths.
        for (unsigned byte = 0xC2; byte <= 0xF4; ++byte) {
            page.lead_[byte] = true;
        }
        return page;
    }
    page.kind_ = doubleByte ? Kind::DoubleByte : Kind::SingleByte;
    page.single_.fill(kNone);
    page.encode_.assign(0x10000, kNoBytes);
    if (doubleByte) {
        page.pairs_.assign(0x10000, kNone);
    }
    std::string bytes(1, '\0');
    for (unsigned byte = 0; byte < 256; ++byte) {
        bytes[0] = static_cast<char>(byte);
        if (const std::optional<char16_t> unit = system.Decode(bytes)) {
            page.Learn(bytes, *unit, system.Encode(*unit));
        }
    }
    if (!doubleByte) {
        return page;
    }
    bytes.resize(2);
    // Pairs are tried only after bytes from 0x80 up that are no character alone, and a trail byte
    // of 0 is skipped.
    for (unsigned lead = 0x80; lead < 256; ++lead) {
        if (page.single_[lead] != kNone) {
            continue; // a character alone begins no pair
        }
        bytes[0] = static_cast<char>(lead);
        for (unsigned trail = 1; trail < 256; ++trail) {
            bytes[1] = static_cast<char>(trail);
            if (const std::optional<char16_t> unit = system.Decode(bytes)) {
                page.Learn(bytes, *unit, system.Encode(*unit));
            }
        }
    }
    return page;
}

void CodePage::Learn(std::string_view bytes, char16_t unit, std::optional<std::string> back) {
    const auto first = static_cast<unsigned char>(bytes[0]);
    // Refusing the sentinels and the U+F7xx range as results keeps their meanings in the tables
    // unambiguous. A failed pair becomes kNotBack with its lead marked, so Decode consumes both
    // bytes as two substitutes. A failed single byte simply stays kNone.
    if (!back || *back != bytes || IsSubstitute(unit) || unit == kNone || unit == kNotBack) {
        // Shown as substitutes: the character would not give these bytes back.
        if (bytes.size() == 2) {
            pairs_[PairIndex(bytes)] = kNotBack;
            lead_[first] = true;
        }
        return;
    }
    if (bytes.size() == 1) {
        // Windows maps the bytes a code page leaves out to C1 controls, which show as nothing.
        if (first >= 0x80 && IsC1Control(unit)) {
            return;
        }
        single_[first] = unit;
        if (unit != 0) {
            encode_[unit] = first;
        }
        return;
    }
    const std::uint16_t value = PairIndex(bytes);
    pairs_[value] = unit;
    lead_[first] = true;
    if (unit != 0) {
        encode_[unit] = value;
    }
}

std::u16string CodePage::Decode(std::string_view bytes) const {
    // Sized to the byte count, which Decode never exceeds: a pair gives one or two units, a byte
    // gives one, and a UTF-8 sequence of two to four bytes gives one or two. The string is then
    // cut to what was written.
    std::u16string text(bytes.size(), u'\0');
    text.resize(Decode(bytes, text.data()));
    return text;
}

std::size_t CodePage::Decode(std::string_view bytes, char16_t* out) const {
    if (kind_ == Kind::Utf8) {
        return DecodeUtf8(bytes, out);
    }
    char16_t* const start = out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // A lead byte at the very end, or a pair the system gave no character, falls through to
        // the single-byte case. A lead byte is never a character alone, so it shows as its
        // substitute and its trail byte is read on the next pass. In code page 949, 0xBC 0xF6
        // gives one unit from pairs_[0xBCF6].
        if (lead_[byte] && i + 1 < bytes.size()) {
            const char16_t unit = pairs_[PairIndex(bytes.substr(i, 2))];
            if (unit == kNotBack) {
                *out++ = Substitute(byte);
                *out++ = Substitute(static_cast<unsigned char>(bytes[i + 1]));
                ++i;
                continue;
            }
            if (unit != kNone) {
                *out++ = unit;
                ++i;
                continue;
            }
        }
        *out++ = single_[byte] != kNone ? single_[byte] : Substitute(byte);
    }
    return static_cast<std::size_t>(out - start);
}

std::optional<std::string> CodePage::Encode(std::u16string_view text) const {
    if (kind_ == Kind::Utf8) {
        return EncodeUtf8(text);
    }
    std::string bytes;
    bytes.reserve(text.size());
    for (const char16_t unit : text) {
        if (IsSubstitute(unit)) {
            if (unit == kSubstituteBase) {
                return std::nullopt; // no NUL
            }
            bytes.push_back(static_cast<char>(unit - kSubstituteBase));
            continue;
        }
        const std::uint16_t value = encode_[unit];
        if (value == kNoBytes) {
            return std::nullopt;
        }
        if (value > 0xFF) {
            bytes.push_back(static_cast<char>(value >> 8));
        }
        bytes.push_back(static_cast<char>(value & 0xFF));
    }
    return bytes;
}

std::size_t CodePage::DecodeUtf8(std::string_view bytes, char16_t* out) const {
    char16_t* const start = out;
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t c = 0;
        const std::size_t length = Utf8Sequence(bytes.substr(i), c);
        // A valid sequence for U+F700 to U+F7FF is also split into per-byte substitutes, so a
        // substitute still always means one byte: EF 9C 80 becomes U+F7EF, U+F79C, U+F780. Invalid
        // input advances a single byte at a time.
        if (length == 0 || (c >= kSubstituteBase && c <= kSubstituteBase + 0xFF)) {
            *out++ = Substitute(static_cast<unsigned char>(bytes[i]));
            ++i;
            continue;
        }
        out = PutUtf16(out, c);
        i += length;
    }
    return static_cast<std::size_t>(out - start);
}

std::optional<std::string> CodePage::EncodeUtf8(std::u16string_view text) const {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (IsSubstitute(unit)) {
            if (unit == kSubstituteBase) {
                return std::nullopt;
            }
            bytes.push_back(static_cast<char>(unit - kSubstituteBase));
            continue;
        }
        char32_t c = unit;
        // D83D DE00 joins into 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (IsSurrogate(c) || c == 0) {
            return std::nullopt; // half a character, or NUL
        }
        AppendUtf8(bytes, c);
    }
    return bytes;
}

} // namespace Tallyforge
