#pragma once
// Texts are bytes. They become QString only here, through the code page chosen once at start
// (text/codepage.h): a byte or pair shows as its character when that character gives the same
// bytes back, every other byte as a substitute of its own that gives the byte back, so every
// byte string round-trips. A character the code page lacks has no bytes; the edits refuse it
// before it gets in.

#include "core/casefold.h"

#include <QString>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Tallyforge {

// Chooses the code page every text is converted with: main gives the system's
// (SystemCodePage), tests the one they need. Until then, 1252.
void UseCodePage(int number);
int CodePageInUse();

// Which bytes start a double-byte character in the code page in use; all false for a
// single-byte code page.
const std::array<bool, 256>& CodePageLeadBytes();

// Which characters of the code page in use match without case.
const CaseFold& CodePageCaseFold();

QString ToQt(std::string_view bytes);

// The code page's bytes of a text, or nothing when a character has none.
std::optional<std::string> BytesOf(const QString& text);

// The bytes of a text that holds only characters of the code page, as every text the program
// shows and every text the edits take does; a character without bytes becomes '?'.
std::string FromQt(const QString& text);

// Whether the character stands for a byte that shows as no character of the code page.
bool IsSubstitute(QChar c);

} // namespace Tallyforge
