#include "app/loadedtext.h"

#include "app/contentdigest.h"
#include "app/fileerrors.h"
#include "app/savesystem.h"
#include "core/exceptions.h"

#include <new>

namespace Tallyforge {

LoadedItemDb LoadedFromText(const FilePath& path,
                            const std::function<std::optional<ByteBuffer>()>& read,
                            std::uint64_t& digest) {
    try {
        std::optional<ByteBuffer> text = read();
        if (!text) {
            throw CannotOpen(path);
        }
        digest = ContentDigest::Of(text->data(), text->size());
        std::size_t nulLine = 0;
        LoadedItemDb loaded{LineStore::FromFileText(std::move(*text), &nulLine), std::nullopt,
                            std::nullopt};
        if (nulLine != 0) {
            loaded.cutShort = CutShortAtNul(path, nulLine);
        }
        return loaded;
    } catch (const std::bad_alloc&) {
        throw EOutOfResources(kUnableToInsertLine);
    }
}

void NoteLoadedFile(const FilePath& path, const FileIdentity& identity, std::uint64_t digest,
                    LoadedItemDb& loaded) {
    RememberVersion(path, {identity, digest, FileTimeNow()});
    if (const std::optional<FilePath> backup = FindLeftBackup(path, identity)) {
        loaded.leftBackup = LeftBackupReport(path, *backup);
    } else if (const std::optional<FilePath> leftover = FindLeftNewText(path)) {
        loaded.leftBackup = LeftNewTextReport(path, *leftover);
    }
}

} // namespace Tallyforge
