#pragma once
// A path as the file system names it (bytes) and as it is shown (decoded text). Qt holds paths
// as QString, and a name whose bytes are not valid UTF-8 comes out of that changed (each stray
// byte becomes U+FFFD), so the bytes travel beside the text from wherever they are known.

#include <QByteArray>
#include <QString>

#include <utility>

class QUrl;

namespace Tallyforge {

class FilePath {
public:
    FilePath() = default;
    // A path typed or taken from Qt: its bytes are the text's UTF-8. Implicit, so that every
    // place that holds a path as QString can hand it on as it always did.
    FilePath(const QString& shown);
    static FilePath FromNative(const QByteArray& native);
    // A dialog's answer. A local file URL keeps bytes that are not UTF-8 percent-encoded, so the
    // path comes out exactly as the dialog had it.
    static FilePath FromUrl(const QUrl& url);

    const QByteArray& Native() const noexcept { return native_; }
    const QString& Shown() const noexcept { return shown_; }
    bool IsEmpty() const noexcept { return native_.isEmpty(); }

private:
    FilePath(QByteArray native, QString shown)
        : native_(std::move(native)), shown_(std::move(shown)) {}

    QByteArray native_;
    QString shown_;
};

// What FindChangedName did with a path.
enum class NameLookup { AsGiven, Found, Ambiguous };

// A path whose bytes were lost on the way through Qt holds U+FFFD where they stood. When such a
// path does not exist as it stands, each folder on the way is searched for the one entry whose
// name Qt shows the same way, and the path takes that entry's real bytes (Found). Ambiguous
// when more than one entry fits; the path is then left as it was. A path whose bytes are known
// (fromNative, fromUrl) is never looked up, nor any path on Windows, where names are UTF-16.
NameLookup FindChangedName(FilePath& path);

} // namespace Tallyforge
