// The item DB load. Linux has no share modes, so other programs are not kept from reading or
// writing the file while it is open; it is open only for the read.

#include "app/itemdbfile.h"

#include "app/loadedtext.h"
#include "app/posixfile.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace Tallyforge {

LoadedItemDb ReadItemDbFile(const FilePath& given, const ReadProgress& progress) {
    FilePath path = given;
    if (FindChangedName(path) == NameLookup::Ambiguous) {
        throw EFOpenError(CannotOpen(path).Message() + AmbiguousNameNote(), MessageEncoding::Utf8);
    }
    // O_NONBLOCK: opening a FIFO must not wait for a writer, and a file that blocks on read
    // fails instead. fstat then turns away everything that is not a regular file (FIFOs,
    // devices, sockets, folders) before a byte is read.
    FileDescriptor file(
        ::open(path.Native().constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.IsOpen()) {
        throw CannotOpen(path);
    }
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        throw CannotOpen(path);
    }
    std::uint64_t digest = 0;
    LoadedItemDb loaded = LoadedFromText(
        path,
        [&file, &status](const ReadProgress& reading) {
            return ReadToEnd(file.Get(), static_cast<std::size_t>(status.st_size), reading);
        },
        progress, digest);
    // The identity after the read: a change made while it ran leaves a text unlike the digest.
    NoteLoadedFile(path, CurrentIdentityOf(file.Get()), digest, loaded);
    return loaded;
}

} // namespace Tallyforge
