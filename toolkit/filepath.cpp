#include "toolkit/filepath.h"

#include <QFile>
#include <QStringList>
#include <QUrl>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#endif

namespace Tallyforge {

#ifdef Q_OS_WIN

// Windows names files in UTF-16, which QString holds as it is: no byte is ever lost on the way,
// and the bytes kept beside the text are its UTF-8.

FilePath::FilePath(const QString& shown) : native_(shown.toUtf8()), shown_(shown) {}

FilePath FilePath::FromNative(const QByteArray& native) {
    return FilePath(native, QString::fromUtf8(native));
}

FilePath FilePath::FromUrl(const QUrl& url) {
    return FilePath(url.toLocalFile());
}

NameLookup FindChangedName(FilePath&) {
    return NameLookup::AsGiven;
}

#else

namespace {

bool Exists(const QByteArray& native) {
    struct stat status {};
    return ::lstat(native.constData(), &status) == 0 || errno != ENOENT;
}

// The entries of a folder whose names Qt shows as `shown`.
QList<QByteArray> EntriesShownAs(const QByteArray& folder, const QString& shown) {
    QList<QByteArray> found;
    DIR* dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (dir == nullptr) {
        return found;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (QFile::decodeName(name) == shown) {
            found.append(name);
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

FilePath::FilePath(const QString& shown) : native_(QFile::encodeName(shown)), shown_(shown) {}

FilePath FilePath::FromNative(const QByteArray& native) {
    return FilePath(native, QFile::decodeName(native));
}

FilePath FilePath::FromUrl(const QUrl& url) {
    if (!url.isLocalFile()) {
        return FilePath(url.toLocalFile());
    }
    const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
    return FromNative(QByteArray::fromPercentEncoding(encoded));
}

NameLookup FindChangedName(FilePath& path) {
    // Bytes that are not the shown text's UTF-8 came from where they were known: they are the
    // name, whatever other file shows alike.
    const QChar lost(QChar::ReplacementCharacter);
    if (!path.Shown().contains(lost) || path.Native() != QFile::encodeName(path.Shown()) ||
        Exists(path.Native())) {
        return NameLookup::AsGiven;
    }
    // Step by step from the start, so that a changed folder name is found before the names
    // inside it are looked up.
    QByteArray native;
    bool changed = false;
    const QStringList parts = path.Shown().split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const QByteArray asGiven = QFile::encodeName(part);
        if (part.contains(lost) && !Exists(native + asGiven)) {
            const QList<QByteArray> found = EntriesShownAs(native, part);
            if (found.size() > 1) {
                return NameLookup::Ambiguous;
            }
            if (found.size() == 1) {
                native += found.front();
                changed = true;
            } else {
                native += asGiven; // a new name, or one that is not there: taken as typed
            }
        } else {
            native += asGiven;
        }
        if (i + 1 < parts.size()) {
            native += '/';
        }
    }
    if (!changed) {
        return NameLookup::AsGiven;
    }
    path = FilePath::FromNative(native);
    return NameLookup::Found;
}

#endif

} // namespace Tallyforge
