#include "toolkit/filedialog.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QUrl>

namespace Tallyforge {

using namespace Qt::StringLiterals;

namespace {

// Icons and type names from what an entry is, never from what it holds. Qt's own provider asks
// the MIME database, which reads a file whose name does not tell its type: a file under /proc
// that blocks on read (kmsg) would hang the dialog for good.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    NameOnlyIconProvider() { setOptions(DontUseCustomDirectoryIcons); }

    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override {
        return QFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override {
        if (info.isDir()) {
            return u"Folder"_s;
        }
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? u"File"_s : suffix + u" File"_s;
    }
};

} // namespace

bool SystemFileDialog::Execute() {
    NameOnlyIconProvider icons; // outlives the dialog, which only borrows it
    QFileDialog dialog;
    dialog.setIconProvider(&icons);
    dialog.setAcceptMode(kind_ == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile); // a name that does not exist is accepted
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (!fileName_.IsEmpty()) {
        dialog.selectFile(fileName_.Shown());
    }
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    // The answer as a URL: a name whose bytes are not UTF-8 stays exact there.
    const QList<QUrl> chosen = dialog.selectedUrls();
    if (chosen.isEmpty()) {
        return false;
    }
    const FilePath path = FilePath::FromUrl(chosen.front());
    if (path.IsEmpty()) {
        return false;
    }
    fileName_ = path;
    return true;
}

} // namespace Tallyforge
