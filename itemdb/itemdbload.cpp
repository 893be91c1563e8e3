// The item DB load, written once for every system over the steps of savesteps.h: the file read
// whole, its text cut into lines, the version read remembered for the save's question, and
// what an interrupted save of the file left reported.

#include "itemdb/itemdbfile.h"

#include "core/exceptions.h"
#include "itemdb/contentdigest.h"
#include "itemdb/fileerrors.h"
#include "itemdb/savesteps.h"

#include <QLoggingCategory>

#include <new>

namespace Tallyforge {

namespace {

Q_LOGGING_CATEGORY(LoadLog, "tallyforge.load")

// Of the whole load, reading takes about a third and cutting into lines the rest (the text is
// gone through twice there): the progress runs over both in these shares, in bytes of the file,
// so that its figures and bar never stand full while the lines are still being cut.
constexpr std::uint64_t kReadShare = 1;
constexpr std::uint64_t kShares = 3;

// Reads the file and splits its text into lines, with the report of a NUL byte that cut it
// short, and takes the digest of the text read (see ContentDigest). A read error gives "Cannot
// open file", as nothing has changed yet; a text or lines that memory cannot hold give "Unable
// to insert a line".
LoadedItemDb LinesOfFile(FileSystem& system, const FilePath& path, const ReadProgress& progress,
                         FileIdentity& identity, std::uint64_t& digest) {
    try {
        ReadProgress reading;
        if (progress) {
            reading = [&progress](std::uint64_t done, std::uint64_t expected) {
                progress(done * kReadShare / kShares, expected);
            };
        }
        std::optional<WholeFile> file = system.ReadWhole(path, reading);
        if (!file) {
            throw CannotOpen(path, LastSystemErrorCode());
        }
        identity = file->identity;
        digest = ContentDigest::Of(file->text.data(), file->text.size());
        const std::uint64_t size = file->text.size();
        std::function<void(std::uint64_t, std::uint64_t)> cutting;
        if (progress) {
            // `done` runs to twice the size: the two passes of the cutting.
            cutting = [&progress, size](std::uint64_t done, std::uint64_t) {
                progress(size * kReadShare / kShares + done * (kShares - kReadShare) / kShares / 2,
                         size);
            };
        }
        std::size_t nulLine = 0;
        LoadedItemDb loaded{LineStore::FromFileText(std::move(file->text), &nulLine, cutting),
                            std::nullopt, std::nullopt, identity};
        if (nulLine != 0) {
            loaded.cutShort = CutShortAtNul(path, nulLine);
        }
        return loaded;
    } catch (const std::bad_alloc&) {
        throw EOutOfResources(kUnableToInsertLine);
    }
}

} // namespace

LoadedItemDb ReadItemDbFile(FileSystem& system, const FilePath& given,
                            const ReadProgress& progress) {
    FilePath path = given;
    if (FindChangedName(path) == NameLookup::Ambiguous) {
        throw EFOpenError(CannotOpen(path).Message() + AmbiguousNameNote(), MessageEncoding::Utf8);
    }
    if (path.IsEmpty()) {
        throw CannotOpen(path);
    }
    FileIdentity identity;
    std::uint64_t digest = 0;
    ClearSystemError(); // so that the record tells a failure of the system's from the load's own
    LoadedItemDb loaded;
    try {
        loaded = LinesOfFile(system, path, progress, identity, digest);
    } catch (const Exception& failure) {
        // The user's message says what failed; this line says why, for whoever looks after
        // the machine.
        std::string error = LastSystemError();
        qCWarning(LoadLog, "loading %s failed: %s (%s)", ShownPath(path).c_str(),
                  failure.Message().c_str(),
                  error.empty() ? "no error of the system" : error.c_str());
        throw;
    }
    // Remembered for the question before a save over a file that changed since.
    RememberVersion(path, {identity, digest, FileTimeNow()});
    loaded.identity = identity;
    if (const std::optional<FilePath> backup = system.FindLeftBackup(path, identity)) {
        loaded.leftBackup = LeftBackupReport(path, *backup);
    } else if (const std::optional<FilePath> leftover = system.FindLeftNewText(path)) {
        loaded.leftBackup = LeftNewTextReport(path, *leftover);
    }
    return loaded;
}

LoadedItemDb ReadItemDbFile(const FilePath& path, const ReadProgress& progress) {
    return ReadItemDbFile(ProgramFileSystem(), path, progress);
}

} // namespace Tallyforge
