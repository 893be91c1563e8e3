#pragma once
// The small window that says what long work is doing and how far it is, with a Cancel button
// when the work can be stopped. Cancel, Esc and the close button all ask it to stop; a window
// without Cancel refuses them with a beep.

#include <QDialog>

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

    // Thousandths done, or -1 while unknown (the bar then moves to and fro).
    void ShowPermille(int permille);
    bool StopAsked() const { return stopAsked_; }

    void reject() override; // Esc
protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void AskToStop();

    QProgressBar* bar_;
    QPushButton* cancel_ = nullptr;
    std::function<void()> onStop_;
    bool stopAsked_ = false;
};

} // namespace Tallyforge
