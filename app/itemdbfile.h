#pragma once
// Loading and saving the item DB file: the whole file read into one buffer; the text written
// from the line store in pieces.

#include "core/exceptions.h"
#include "core/linestore.h"
#include "core/readtoend.h"
#include "toolkit/filepath.h"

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
// returned, so the caller's list is unchanged. `progress` hears how far the read is, and may
// throw to stop it: the exception passes out, and nothing is kept.
LoadedItemDb ReadItemDbFile(const FilePath& path, const ReadProgress& progress = {});

// Writes every line followed by CR LF, and keeps all else the file had: its other names (hard
// links), owner and group, mode with its special bits, ACL and extended attributes. A symbolic
// link is followed to the file it names. A failure leaves an existing file exactly as it was:
// EFCreateError "Cannot create file <path>" when the file cannot be created or written (a
// read-only file, a file that is not a regular file, a symbolic link loop, a missing folder),
// EWriteError "Stream write error" when writing stops short (a full disk).
void WriteItemDbFile(const FilePath& path, const LineStore& lines);
