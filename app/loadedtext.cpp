#include "app/loadedtext.h"

#include "app/contentdigest.h"
#include "app/fileerrors.h"
#include "app/savesystem.h"
#include "core/exceptions.h"

#include <new>

namespace Tallyforge {

namespace {

// Of the whole load, reading takes about a third and cutting into lines the rest (the text is
// gone through twice there): the progress runs over both in these shares, in bytes of the file,
// so that its figures and bar never stand full while the lines are still being cut.
constexpr std::uint64_t kReadShare = 1;
constexpr std::uint64_t kShares = 3;

} // namespace

LoadedItemDb
LoadedFromText(const FilePath& path,
               const std::function<std::optional<ByteBuffer>(const ReadProgress&)>& read,
               const ReadProgress& progress, std::uint64_t& digest) {
    try {
        ReadProgress reading;
        if (progress) {
            reading = [&progress](std::uint64_t done, std::uint64_t expected) {
                progress(done * kReadShare / kShares, expected);
            };
        }
        std::optional<ByteBuffer> text = read(reading);
        if (!text) {
            throw CannotOpen(path);
        }
        digest = ContentDigest::Of(text->data(), text->size());
        const std::uint64_t size = text->size();
        std::function<void(std::uint64_t, std::uint64_t)> cutting;
        if (progress) {
            // `done` runs to twice the size: the two passes of the cutting.
            cutting = [&progress, size](std::uint64_t done, std::uint64_t) {
                progress(size * kReadShare / kShares + done * (kShares - kReadShare) / kShares / 2,
                         size);
            };
        }
        std::size_t nulLine = 0;
        LoadedItemDb loaded{LineStore::FromFileText(std::move(*text), &nulLine, cutting),
                            std::nullopt, std::nullopt};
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
