#include "toolkit/filedialog.h"

#include <QFileDialog>
#include <QUrl>

namespace {

bool useQtDialogs = false;

} // namespace

void SystemFileDialog::UseQtDialogs(bool use) {
    useQtDialogs = use;
}

bool SystemFileDialog::Execute() {
    QFileDialog dialog;
    dialog.setAcceptMode(kind_ == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile); // a name that does not exist is accepted
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setOption(QFileDialog::DontUseNativeDialog, useQtDialogs);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (!fileName_.isEmpty()) {
        dialog.selectFile(fileName_.shown());
    }
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    // The answer as a URL: a name whose bytes are not UTF-8 stays exact there.
    const QList<QUrl> chosen = dialog.selectedUrls();
    if (chosen.isEmpty()) {
        return false;
    }
    const FilePath path = FilePath::fromUrl(chosen.front());
    if (path.isEmpty()) {
        return false;
    }
    fileName_ = path;
    return true;
}

bool ScriptedFileDialog::Execute() {
    ++executions_;
    if (answers_.empty()) {
        ++unexpected_;
        return false;
    }
    const std::optional<FilePath> answer = answers_.front();
    answers_.pop_front();
    if (!answer) {
        return false;
    }
    fileName_ = *answer;
    return true;
}
