#include "toolkit/bytes.h"

#include "text/codepage.h"

#include <QChar>

#include <memory>

namespace Tallyforge {

namespace {

std::unique_ptr<const CodePage>& Current() {
    static std::unique_ptr<const CodePage> page;
    return page;
}

std::unique_ptr<const CaseFold>& CurrentFold() {
    static std::unique_ptr<const CaseFold> fold;
    return fold;
}

// The characters of the code page that match without case: in a single-byte code page each
// byte whose character has a simple case fold that is a character of the code page too (and in
// Turkish the dotted and dotless I with I and i); in a double-byte one the ASCII letters and the
// full-width Latin letters.
CaseFold FoldOf(const CodePage& page) {
    CaseFold fold = CaseFold::Ascii();
    const auto bytesOf = [&page](char32_t c) {
        const auto unit = static_cast<char16_t>(c);
        return page.Encode(std::u16string_view(&unit, 1)).value_or(std::string());
    };
    const auto pairOf = [](const std::string& bytes) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[0]) << 8 |
                                          static_cast<unsigned char>(bytes[1]));
    };
    if (page.Number() == CodePage::kUtf8) {
        return fold; // characters of more than two bytes: the ASCII letters only
    }
    if (page.IsDoubleByte()) {
        for (char32_t letter = 0; letter < 26; ++letter) {
            const std::string capital = bytesOf(U'\uFF21' + letter);
            const std::string small = bytesOf(U'\uFF41' + letter);
            if (capital.size() == 2 && small.size() == 2) {
                fold.JoinPairs(pairOf(capital), pairOf(small));
            }
        }
        return fold;
    }
    for (int byte = 1; byte <= 0xFF; ++byte) {
        const std::u16string character = page.Decode(std::string(1, static_cast<char>(byte)));
        if (character.size() != 1 || CodePage::IsSubstitute(character[0])) {
            continue;
        }
        const char32_t folded = QChar::toCaseFolded(static_cast<char32_t>(character[0]));
        if (folded == character[0] || folded > 0xFFFF) {
            continue;
        }
        const std::string back = bytesOf(folded);
        if (back.size() == 1) {
            fold.JoinBytes(static_cast<unsigned char>(byte), static_cast<unsigned char>(back[0]));
        }
    }
    if (page.Number() == 1254) {
        for (const char32_t i : {U'\u0130', U'\u0131'}) { // İ and ı
            const std::string bytes = bytesOf(i);
            if (bytes.size() == 1) {
                fold.JoinBytes('I', static_cast<unsigned char>(bytes[0]));
            }
        }
    }
    return fold;
}

const CodePage& Page() {
    if (!Current()) {
        UseCodePage(1252);
    }
    return *Current();
}

std::u16string_view Units(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

} // namespace

void UseCodePage(int number) {
    if (!Current() || Current()->Number() != number) {
        Current() = std::make_unique<const CodePage>(CodePage::Build(number));
        CurrentFold() = std::make_unique<const CaseFold>(FoldOf(*Current()));
    }
}

int CodePageInUse() {
    return Page().Number();
}

const std::array<bool, 256>& CodePageLeadBytes() {
    return Page().LeadBytes();
}

const CaseFold& CodePageCaseFold() {
    Page();
    return *CurrentFold();
}

QString ToQt(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    const std::size_t length = Page().Decode(bytes, reinterpret_cast<char16_t*>(text.data()));
    text.truncate(static_cast<qsizetype>(length));
    return text;
}

std::optional<std::string> BytesOf(const QString& text) {
    return Page().Encode(Units(text));
}

std::string FromQt(const QString& text) {
    if (std::optional<std::string> bytes = BytesOf(text)) {
        return std::move(*bytes);
    }
    // Only reached for text that bypassed the edits' rules: keep each character that has bytes.
    std::string bytes;
    for (const QChar c : text) {
        const std::optional<std::string> one = BytesOf(QString(c));
        bytes += one ? *one : std::string(1, '?');
    }
    return bytes;
}

bool IsSubstitute(QChar c) {
    return CodePage::IsSubstitute(c.unicode());
}

} // namespace Tallyforge
