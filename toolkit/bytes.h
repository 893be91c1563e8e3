#pragma once
// Texts are bytes. They become QString only here, one byte to one character through Latin-1,
// so every byte 0x01-0xFF round-trips. A character with no Latin-1 byte would become '?', but
// the edits refuse such a character before it gets in.

#include <QString>
#include <array>
#include <string>
#include <string_view>

inline QString ToQt(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string FromQt(const QString& text) {
    const QByteArray latin1 = text.toLatin1();
    return std::string(latin1.constData(), static_cast<std::size_t>(latin1.size()));
}

// Which bytes start a character of two bytes in the code page the texts are read in: all false,
// for Latin-1 has characters of one byte only.
inline const std::array<bool, 256>& CodePageLeadBytes() {
    static const std::array<bool, 256> none{};
    return none;
}
