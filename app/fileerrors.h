#pragma once
// The failures of the item DB load and save, as the user reads them, on every system.

#include "core/exceptions.h"
#include "toolkit/filepath.h"

#include <QDir>

#include <string>

// The path as a message shows it: decoded, in UTF-8, with the system's own separators.
inline std::string ShownPath(const FilePath& path) {
    return QDir::toNativeSeparators(path.shown()).toUtf8().toStdString();
}

inline EFOpenError CannotOpen(const FilePath& path) {
    return EFOpenError("Cannot open file " + ShownPath(path), MessageEncoding::Utf8);
}

inline EFCreateError CannotCreate(const FilePath& path) {
    return EFCreateError("Cannot create file " + ShownPath(path), MessageEncoding::Utf8);
}

inline EWriteError StreamWriteError() {
    return EWriteError("Stream write error");
}

// A load that stopped at a NUL byte: the lines before it are in the list.
inline EReadError CutShortAtNul(const FilePath& path, std::size_t line) {
    return EReadError("File " + ShownPath(path) + " holds a NUL byte in line " +
                          std::to_string(line) + ": the text after it was not loaded",
                      MessageEncoding::Utf8);
}

// The save failed and the old text could not be put back: it waits in the backup copy.
inline EWriteError OldTextKeptIn(const FilePath& backup) {
    return EWriteError("Stream write error: the file could not be put back; its old text is in " +
                           ShownPath(backup),
                       MessageEncoding::Utf8);
}
