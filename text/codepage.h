#pragma once
// The one conversion between the item DB's bytes and the characters a person sees and types: a
// Windows ANSI code page, single-byte (1250-1258, 874), double-byte (932, 936, 949, 950) or
// UTF-8 (65001, where Windows is set so). Plain C++: the text is UTF-16, as the toolkit keeps it.
//
// Every byte string comes back byte for byte: a byte or a pair is shown as a character only
// when that character converts back to the very same bytes; every other byte (one the code page
// leaves out, a lead byte without its second byte, a pair whose character converts back to
// another pair) is shown as a substitute of its own, U+F700 plus the byte, which converts back
// to that byte. A sequence the code page itself maps into that range is shown as substitutes
// too, so a substitute always means one byte.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tallyforge {

class CodePage {
public:
    static constexpr char16_t kSubstituteBase = 0xF700;
    static constexpr int kUtf8 = 65001;
    static constexpr int kLatin1 = 28591;

    // The code page as this system converts it: glibc's iconv, or Windows' own conversion.
    // Latin-1 (every byte one character) when the system cannot convert the number asked for.
    static CodePage Build(int number);
    // Every byte one character of the same value, which the system always has.
    static CodePage Latin1();

    int Number() const { return number_; }
    bool IsDoubleByte() const { return kind_ == Kind::DoubleByte; }

    // The bytes that begin a character of two bytes (for UTF-8, of more than one); all false
    // for a single-byte code page.
    const std::array<bool, 256>& LeadBytes() const { return lead_; }

    std::u16string Decode(std::string_view bytes) const;
    // The same into `out`, which has room for bytes.size() units (never more are needed);
    // returns how many it wrote.
    std::size_t Decode(std::string_view bytes, char16_t* out) const;

    // The bytes of the text, or nothing when a character has none in the code page (U+0000 has
    // none either: a line holds no NUL). Substitutes give their byte back.
    std::optional<std::string> Encode(std::u16string_view text) const;

    static bool IsSubstitute(char16_t unit) { return (unit & 0xFF00) == kSubstituteBase; }
    static char16_t Substitute(unsigned char byte) {
        return static_cast<char16_t>(kSubstituteBase + byte);
    }

    // What the system says about one byte or one pair, for the tables: the one UTF-16 unit it
    // decodes to (nothing when it decodes to none, or to more than one), and the bytes a
    // character encodes to without a look-alike (nothing when it has none).
    struct System {
        virtual ~System() = default;
        virtual std::optional<char16_t> Decode(std::string_view bytes) const = 0;
        virtual std::optional<std::string> Encode(char16_t unit) const = 0;
    };
    // Tables from a system's answers. `doubleByte` tries every pair after a byte that is no
    // character alone.
    static CodePage FromSystem(int number, const System& system, bool doubleByte);

private:
    enum class Kind { SingleByte, DoubleByte, Utf8 };
    static constexpr char16_t kNone = 0xFFFF; // a noncharacter: no byte decodes to it
    // A pair the code page decodes to a character that does not give the pair back: both
    // bytes are shown as substitutes.
    static constexpr char16_t kNotBack = 0xFFFE;
    static constexpr std::uint16_t kNoBytes = 0xFFFF; // 0xFF leads no pair in any code page

    CodePage() = default;
    void Learn(std::string_view bytes, char16_t unit, std::optional<std::string> back);
    std::size_t DecodeUtf8(std::string_view bytes, char16_t* out) const;
    std::optional<std::string> EncodeUtf8(std::u16string_view text) const;

    int number_ = kLatin1;
    Kind kind_ = Kind::SingleByte;
    std::array<bool, 256> lead_{};
    std::array<char16_t, 256> single_{}; // the character of a byte alone, or kNone
    std::vector<char16_t> pairs_;        // by lead * 256 + trail, or kNone; double-byte only
    std::vector<std::uint16_t> encode_;  // by UTF-16 unit: a byte, lead * 256 + trail, kNoBytes
};

} // namespace Tallyforge
