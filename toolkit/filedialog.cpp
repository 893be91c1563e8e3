#include "toolkit/filedialog.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

#include <utility>
#include <vector>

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

// The folders the dialogs went through, newest last, for the run: the dialog's own history would
// come from the user's settings.
QStringList& RunHistory() {
    static QStringList history;
    return history;
}

// Qt's dialog reads and writes its settings through QSettings(QSettings::UserScope,
// "QtProject"), whose format is always NativeFormat (QSettings::setDefaultFormat does not reach
// that constructor): the registry on Windows, under HKEY_CURRENT_USER\Software\QtProject,
// which QSettings::setPath does not move. So on Windows the dialog's group of that key is noted
// before the dialog is made and put back once it is gone, and keys that the dialog made are
// removed. Compiled everywhere, so that every build checks it; used on Windows only.
class QtProjectKeyKept {
public:
    QtProjectKeyKept() {
        QSettings software(kSoftware, QSettings::NativeFormat);
        hadProject_ = software.childGroups().contains(kProject, Qt::CaseInsensitive);
        if (!hadProject_) {
            return;
        }
        QSettings project(kSoftware + u"\\"_s + kProject, QSettings::NativeFormat);
        hadDefaults_ = project.childGroups().contains(kDefaults, Qt::CaseInsensitive);
        if (!hadDefaults_) {
            return;
        }
        QSettings defaults(QSettings::UserScope, kProject);
        defaults.setFallbacksEnabled(false); // the user's key alone, not the machine's
        defaults.beginGroup(kGroup);
        for (const QString& key : defaults.allKeys()) {
            kept_.emplace_back(key, defaults.value(key));
        }
    }
    ~QtProjectKeyKept() {
        if (!hadProject_) {
            QSettings(kSoftware, QSettings::NativeFormat).remove(kProject);
            return;
        }
        if (!hadDefaults_) {
            QSettings(kSoftware + u"\\"_s + kProject, QSettings::NativeFormat).remove(kDefaults);
            return;
        }
        QSettings defaults(QSettings::UserScope, kProject);
        defaults.setFallbacksEnabled(false);
        defaults.remove(kGroup);
        defaults.beginGroup(kGroup);
        for (const auto& [key, value] : kept_) {
            defaults.setValue(key, value);
        }
    }
    QtProjectKeyKept(const QtProjectKeyKept&) = delete;
    QtProjectKeyKept& operator=(const QtProjectKeyKept&) = delete;

private:
    inline static const QString kSoftware = u"HKEY_CURRENT_USER\\Software"_s;
    inline static const QString kProject = u"QtProject"_s;
    // Where QSettings keeps an organization's settings without an application name.
    inline static const QString kDefaults = u"OrganizationDefaults"_s;
    // The only group the dialog writes.
    inline static const QString kGroup = u"FileDialog"_s;

    bool hadProject_ = false;
    bool hadDefaults_ = false;
    std::vector<std::pair<QString, QVariant>> kept_;
};

} // namespace

void KeepNoDialogSettings() {
#ifndef Q_OS_WIN
    // QSettings::setPath moves every QSettings made after it, the dialog's included
    // (NativeFormat and IniFormat are both files here), to a folder that cannot exist (a path
    // under /dev/null): the dialog reads nothing, neither the user's settings nor the machine's
    // defaults under /etc/xdg, its fallback, and its writes fail unseen, so nothing is left in
    // the user's configuration folder (with root's HOME at another user's home, a file of
    // root's there) nor anywhere else, however the run ends. What the dialogs remember for the
    // run stays in memory: the path each confirmed, the shared history, Qt's last folder.
    const QString nowhere = u"/dev/null/tallyforge"_s;
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, nowhere);
        QSettings::setPath(format, QSettings::SystemScope, nowhere);
    }
#endif
}

bool SystemFileDialog::Execute() {
#ifdef Q_OS_WIN
    // Declared first, so that it puts the key back after the dialog's destructor wrote it.
    const QtProjectKeyKept keptKey;
#endif
    NameOnlyIconProvider icons; // outlives the dialog, which only borrows it
    QFileDialog dialog;
    dialog.setIconProvider(&icons);
    dialog.setAcceptMode(kind_ == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile); // a name that does not exist is accepted
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setHistory(RunHistory());
    if (!fileName_.IsEmpty()) {
        dialog.selectFile(fileName_.Shown());
    }
    const bool accepted = dialog.exec() == QDialog::Accepted;
    RunHistory() = dialog.history();
    if (!accepted) {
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
