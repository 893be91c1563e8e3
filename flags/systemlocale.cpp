/*
 * Turns a QLocale's decimal and group separators into the Latin-1 byte strings that
 * localenumber.cpp compares against, replacing characters that have no such byte.
 */
#include "flags/systemlocale.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <optional>

namespace Tallyforge {

using namespace Qt::StringLiterals;

namespace {

// One character above 0xFF fails the whole conversion, so a separator is either kept exactly or
// replaced.
std::optional<std::string> Latin1Bytes(const QString& text) {
    std::string bytes;
    for (QChar c : text) {
        if (c.unicode() > 0xFF) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<char>(c.unicode()));
    }
    return bytes;
}

// QChar::isSpace covers Unicode spaces such as the narrow no-break space; an empty text is not
// blank.
bool IsBlank(const QString& text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

std::string SeparatorBytes(const QString& separator, const char* otherwise) {
    if (std::optional<std::string> bytes = Latin1Bytes(separator)) {
        return *bytes;
    }
    // What people type for the typographic separators some locales use.
    if (IsBlank(separator)) {
        return " ";
    }
    if (separator == u"\u2019"_s) {
        return "'";
    }
    return otherwise;
}

} // namespace

LocaleDescription LocaleDescriptionOf(const QLocale& locale) {
    // The fields follow LocaleDescription's order: decimal, group, true word, false word. An empty
    // group separator makes the number reader group nothing.
    return {SeparatorBytes(locale.decimalPoint(), "."), SeparatorBytes(locale.groupSeparator(), ""),
            "True", "False"};
}

} // namespace Tallyforge
