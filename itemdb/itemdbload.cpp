// The item DB load, written once for every system over the steps of savesteps.h: the file read
// whole, its text cut into lines, the version read remembered for the save's question, and
// what an interrupted save of the file left reported.

#include "itemdb/itemdbfile.h"

#include "core/exceptions.h"
#include "itemdb/contentdigest.h"
#include "itemdb/fileerrors.h"
#include "itemdb/savesteps.h"

#include <QLoggingCategory>

#include <algorithm>
#include <new>

namespace Tallyforge {

namespace {

Q_LOGGING_CATEGORY(LoadLog, "tallyforge.load")

// The load's steps and their shares of its time, in hundredths: the read, the digest of the text
// read, and the cutting into lines (two passes over the text). The progress runs over them in
// these shares, in bytes of the file, so that the bar moves through every step and never stands
// full while the lines are still being cut. Measured roughly with bench_progress on a file of
// 500 MB in the page cache: read 0.1 s (after its buffer is mapped, before the first figures),
// digest 0.13 s, cutting 0.3 s. From a cold disk the read takes the longer; the estimate of the
// time left follows the rate of the last few seconds, so that it recovers.
constexpr std::uint64_t kReadShare = 20;
constexpr std::uint64_t kDigestShare = 25;
constexpr std::uint64_t kCutShare = 55;
constexpr std::uint64_t kShares = kReadShare + kDigestShare + kCutShare;

// `done` of `total` bytes of a step that begins `before` hundredths into the load and takes
// `share` of them, as bytes of the file of `size`.
std::uint64_t LoadDone(std::uint64_t size, std::uint64_t before, std::uint64_t share,
                       std::uint64_t done, std::uint64_t total) {
    const double part = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
    return static_cast<std::uint64_t>(
        static_cast<double>(size) *
        (static_cast<double>(before) + static_cast<double>(share) * std::min(part, 1.0)) /
        static_cast<double>(kShares));
}

// Reads the file and splits its text into lines, with the report of a NUL byte that cut it
// short, and takes the digest of the text read (see ContentDigest). A read error gives "Cannot
// open file", as nothing has changed yet; a text or lines that memory cannot hold give "Unable
// to insert a line".
LoadedItemDb LinesOfFile(FileSystem& system, const FilePath& path, const ReadProgress& progress,
                         FileIdentity& identity, std::uint64_t& digest) {
    try {
        ReadProgress reading;
        if (progress) {
            // The size is known only as the read goes on for a file that reports none.
            reading = [&progress](std::uint64_t done, std::uint64_t expected) {
                progress(LoadDone(expected, 0, kReadShare, done, expected), expected);
            };
        }
        std::optional<WholeFile> file = system.ReadWhole(path, reading);
        if (!file) {
            throw CannotOpen(path, LastSystemErrorCode());
        }
        identity = file->identity;
        const std::uint64_t size = file->text.size();
        WorkProgress digesting;
        std::function<void(std::uint64_t, std::uint64_t)> cutting;
        if (progress) {
            digesting = [&progress, size](std::uint64_t done, std::uint64_t total) {
                progress(LoadDone(size, kReadShare, kDigestShare, done, total), size);
            };
            cutting = [&progress, size](std::uint64_t done, std::uint64_t total) {
                progress(LoadDone(size, kReadShare + kDigestShare, kCutShare, done, total), size);
            };
        }
        digest = ContentDigest::Of(file->text.data(), file->text.size(), digesting);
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
