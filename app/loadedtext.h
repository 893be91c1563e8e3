#pragma once
// The step every system's load ends with: the file's text, once read, becomes the loaded item
// DB.

#include "app/itemdbfile.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace Tallyforge {

// Reads the text through `read` (empty on a read error) and splits it into lines, with the
// report of a NUL byte that cut it short, and takes the digest of the text read (see
// ContentDigest). A read error gives "Cannot open file", as nothing has changed yet; a text or
// lines that memory cannot hold give "Unable to insert a line". `progress` hears how far the
// whole load is, reading and cutting into lines, in bytes of the file (see ReadItemDbFile);
// `read` is handed what to tell while it reads.
LoadedItemDb
LoadedFromText(const FilePath& path,
               const std::function<std::optional<ByteBuffer>(const ReadProgress&)>& read,
               const ReadProgress& progress, std::uint64_t& digest);

// Remembers the version of the file just loaded (its identity after the read, the digest of
// the text read), for the question before a save over a file that changed since, and finds
// what an interrupted save of it left, if anything: a backup copy of its old text, else new
// text of its own.
void NoteLoadedFile(const FilePath& path, const FileIdentity& identity, std::uint64_t digest,
                    LoadedItemDb& loaded);

} // namespace Tallyforge
