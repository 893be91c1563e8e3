#pragma once
// The small window that says what long work is doing and how far it is, with a Cancel button
// when the work can be stopped. Cancel, Esc and the close button all ask it to stop; a window
// without Cancel refuses them with a beep.

#include "core/timeleft.h"

#include <QDialog>

#include <chrono>
#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace Tallyforge {

class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    // `onStop` runs once, at the first request to stop; null when the work cannot be stopped.
    ProgressWindow(QWidget* owner, const QString& what, std::function<void()> onStop);

    // How far the work is: `done` of `total` bytes after `elapsed`. The bar moves to and fro
    // until the first figures; from then on it and the figures never go back, and once the work
    // has run two seconds and done a tenth, an estimate of the time left joins them, worked out
    // again every second (see TimeLeftEstimate). Screen readers read the same words.
    void ShowDone(std::uint64_t done, std::uint64_t total, std::chrono::milliseconds elapsed);
    bool StopAsked() const { return stopAsked_; }

    void reject() override; // Esc
protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void AskToStop();

    QString what_;
    QLabel* text_;
    QLabel* left_;
    QProgressBar* bar_;
    QPushButton* cancel_ = nullptr;
    std::function<void()> onStop_;
    bool stopAsked_ = false;
    std::uint64_t shownDone_ = 0;
    int shownPermille_ = -1;
    TimeLeftEstimate estimate_;
    std::chrono::milliseconds estimatedAt_{-1}; // when the estimate was last worked out
};

// "312 MB of 781 MB": decimal units chosen by the total, numbers as the user's locale writes
// them.
QString AmountOf(std::uint64_t done, std::uint64_t total);
// "about 9 s left", "about 4 min left".
QString TimeLeft(std::chrono::milliseconds left);

} // namespace Tallyforge
