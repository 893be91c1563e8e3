#pragma once
// Loading and saving the item DB file: the whole file read into one buffer; the text written
// from the line store in pieces.

#include "toolkit/exceptions.h"
#include "toolkit/linestore.h"

#include <QString>

#include <optional>

struct LoadedItemDb {
    LineStore lines;
    // Set when a NUL byte ended the text: the lines before it are loaded, as the read rules
    // say, and this report names the file and the line, so that the user knows not to save over
    // the file. It is for the caller to raise once the list shows the lines.
    std::optional<EReadError> cutShort;
};

// Reads the file into lines, up to its end whatever size it reports (files under /proc report
// none). Refuses anything but a regular file without reading from it: EFOpenError "Cannot open
// file <path>". A file that cannot fit in the memory the system can actually give gives
// EOutOfResources "Unable to insert a line" before any of it is read. On a failure no store is
// returned, so the caller's list is unchanged.
LoadedItemDb ReadItemDbFile(const QString& path);

// Writes every line followed by CR LF. The file is replaced only once the whole text is written,
// so a failure leaves an existing file exactly as it was: EFCreateError "Cannot create file
// <path>" when the file cannot be created or replaced (a read-only file included), EWriteError
// "Stream write error" when writing stops short.
void WriteItemDbFile(const QString& path, const LineStore& lines);
