// The item DB file on disk. Linux has no share modes, so other programs are not kept from
// reading or writing the file while it is open; the short time it is open makes that moot, and
// the save goes through a temporary file beside the target anyway.

#include "app/itemdbfile.h"

#include "app/posixfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <new>
#include <string>

namespace {

constexpr std::size_t kWritePiece = std::size_t{1} << 20;

// Root may write into any file, but a file with no write permission at all is meant to be
// read-only, as it would be on a system with a read-only attribute.
bool isReadOnly(const QFileInfo& info) {
    constexpr QFileDevice::Permissions anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !info.isWritable() || (info.permissions() & anyWrite) == 0;
}

} // namespace

LoadedItemDb ReadItemDbFile(const QString& path) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer, and a file that blocks on read
    // fails instead. fstat then turns away everything that is not a regular file (FIFOs,
    // devices, sockets, folders) before a byte is read.
    FileDescriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen()) {
        throw CannotOpen(path);
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        throw CannotOpen(path);
    }
    try {
        std::optional<ByteBuffer> text =
            ReadToEnd(file.get(), static_cast<std::size_t>(status.st_size));
        if (!text) {
            // Nothing has changed yet, so the failure reads like any other failure to open.
            throw CannotOpen(path);
        }
        std::size_t nulLine = 0;
        LoadedItemDb loaded{LineStore::fromFileText(std::move(*text), &nulLine), std::nullopt};
        if (nulLine != 0) {
            loaded.cutShort.emplace("File " + ShownPath(path) + " holds a NUL byte in line " +
                                        std::to_string(nulLine) +
                                        ": the text after it was not loaded",
                                    MessageEncoding::Utf8);
        }
        return loaded;
    } catch (const std::bad_alloc&) {
        throw EOutOfResources("Unable to insert a line");
    }
}

void WriteItemDbFile(const QString& path, const LineStore& lines) {
    // QSaveFile renames its temporary file over the target whatever the target's permissions
    // and type, so those are checked here first.
    const QFileInfo target(path);
    if (target.exists() && (!target.isFile() || isReadOnly(target))) {
        throw CannotCreate(path);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        throw CannotCreate(path);
    }

    // The text goes out in pieces of 1 MiB straight from the line store, never as one copy of
    // the whole file: on a virtual machine that hands free memory back to its host, one write of
    // 127 MB into the page cache took 80 to 670 ms, pieces of 256 KiB to 2 MiB took 35 to 55 ms
    // (most likely the one large write gets large page-cache folios, which come from memory the
    // host has to fault in again). Elsewhere the pieces cost a hundred system calls, nothing more.
    bool written = false;
    try {
        written = lines.writeFileText(kWritePiece, [&file](const char* bytes, std::size_t size) {
            return file.write(bytes, static_cast<qint64>(size)) == static_cast<qint64>(size);
        });
    } catch (const std::bad_alloc&) {
        throw EOutOfResources("Out of memory");
    }
    if (!written) {
        throw EWriteError("Stream write error");
    }
    // Until commit the target is untouched; leaving by an exception discards the temporary file.
    if (!file.commit()) {
        if (file.error() == QFileDevice::WriteError || file.error() == QFileDevice::ResourceError) {
            throw EWriteError("Stream write error");
        }
        throw CannotCreate(path);
    }
}
