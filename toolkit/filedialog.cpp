#include "toolkit/filedialog.h"

#include <QFileDialog>

namespace {
bool useQtDialogs = false;
}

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
        dialog.selectFile(fileName_);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) {
        return false;
    }
    fileName_ = chosen.front();
    return true;
}

bool ScriptedFileDialog::Execute() {
    ++executions_;
    if (answers_.empty()) {
        ++unexpected_;
        return false;
    }
    const std::optional<QString> answer = answers_.front();
    answers_.pop_front();
    if (!answer) {
        return false;
    }
    fileName_ = *answer;
    return true;
}
