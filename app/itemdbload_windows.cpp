// The item DB load on Windows. The file is open only for the read, and while it is open other
// programs may read it but not write it: a program that holds it open for writing makes the
// load fail, and none can start writing it halfway through the read.

#include "app/itemdbfile.h"

#include "app/loadedtext.h"
#include "app/windowsfile.h"

namespace Tallyforge {

LoadedItemDb ReadItemDbFile(const FilePath& path, const ReadProgress& progress) {
    if (path.IsEmpty()) {
        throw CannotOpen(path);
    }
    // A folder fails to open here (it needs backup semantics); devices (CON, NUL, COM1) and
    // pipes open, and are turned away by their type before a byte is read.
    FileHandle file(CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.IsOpen() || GetFileType(file.Get()) != FILE_TYPE_DISK) {
        throw CannotOpen(path);
    }
    // No program writes the file while it is open here: the identity before the read is the
    // one the text read has.
    const FileIdentity identity = IdentityOf(file.Get());
    std::uint64_t digest = 0;
    LoadedItemDb loaded = LoadedFromText(
        path,
        [&file](const ReadProgress& reading) {
            std::optional<ByteBuffer> text = ReadToEnd(file.Get(), reading);
            file.Close();
            return text;
        },
        progress, digest);
    NoteLoadedFile(path, identity, digest, loaded);
    return loaded;
}

} // namespace Tallyforge
