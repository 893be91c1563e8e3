#include "toolkit/bytes.h"

#include "text/codepage.h"

#include <memory>

namespace Tallyforge {

namespace {

std::unique_ptr<const CodePage>& Current() {
    static std::unique_ptr<const CodePage> page;
    return page;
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
    }
}

int CodePageInUse() {
    return Page().Number();
}

const std::array<bool, 256>& CodePageLeadBytes() {
    return Page().LeadBytes();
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
