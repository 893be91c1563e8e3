#include "toolkit/progresswindow.h"

#include "toolkit/beep.h"
#include "toolkit/bytes.h"
#include "toolkit/errorreport.h"
#include "toolkit/titlebar.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace Tallyforge {

ProgressWindow::ProgressWindow(QWidget* owner, const QString& what, std::function<void()> onStop)
    : QDialog(owner), bar_(new QProgressBar(this)), onStop_(std::move(onStop)) {
    setObjectName("BusyProgress");
    setWindowTitle(ToQt(ApplicationTitle()));
    UseDialogTitleBar(*this, onStop_ != nullptr);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(what, this);
    label->setObjectName("BusyText");
    layout->addWidget(label);
    bar_->setObjectName("BusyBar");
    bar_->setRange(0, 0);
    bar_->setTextVisible(false);
    layout->addWidget(bar_);
    if (onStop_) {
        auto* buttons = new QDialogButtonBox(this);
        cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
        cancel_->setObjectName("BusyCancel");
        connect(cancel_, &QPushButton::clicked, this, &ProgressWindow::AskToStop);
        layout->addWidget(buttons);
    }
    setMinimumWidth(TitleBarWidth(*this)); // the whole caption shows
}

void ProgressWindow::ShowPermille(int permille) {
    if (permille < 0) {
        return;
    }
    if (bar_->maximum() != 1000) {
        bar_->setRange(0, 1000);
    }
    bar_->setValue(permille);
}

void ProgressWindow::AskToStop() {
    if (!onStop_) {
        Beep(); // this work cannot be stopped
        return;
    }
    if (stopAsked_) {
        return;
    }
    stopAsked_ = true;
    cancel_->setEnabled(false); // asked once; the work stops at its next report
    onStop_();
}

void ProgressWindow::reject() {
    // The window closes when the work ends, not before: it stands for the work.
    AskToStop();
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (event->spontaneous()) {
        AskToStop();
    }
}

} // namespace Tallyforge
