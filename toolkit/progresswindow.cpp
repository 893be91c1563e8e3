#include "toolkit/progresswindow.h"

#include "toolkit/beep.h"
#include "toolkit/bytes.h"
#include "toolkit/errorreport.h"
#include "toolkit/titlebar.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace Tallyforge {

using namespace Qt::StringLiterals;

namespace {

// How often the estimate is worked out again, so that it reads calmly.
constexpr std::chrono::milliseconds kEstimateEvery{1000};

} // namespace

QString AmountOf(std::uint64_t done, std::uint64_t total) {
    const QLocale locale;
    struct Unit {
        double size;
        QString name;
        int decimals;
    };
    // Decimal units, as file sizes are given to users; two decimals for gigabytes, so that a
    // gigabyte file still shows its figures move.
    const Unit unit = total >= 1'000'000'000 ? Unit{1e9, u"GB"_s, 2}
                      : total >= 1'000'000   ? Unit{1e6, u"MB"_s, 0}
                      : total >= 1'000       ? Unit{1e3, u"kB"_s, 0}
                                             : Unit{1, u"bytes"_s, 0};
    const auto figure = [&](std::uint64_t bytes) {
        const double value = static_cast<double>(bytes) / unit.size;
        return locale.toString(value, 'f', unit.decimals);
    };
    return u"%1 %3 of %2 %3"_s.arg(figure(done), figure(total), unit.name);
}

QString TimeLeft(std::chrono::milliseconds left) {
    const QLocale locale;
    const auto seconds =
        static_cast<long long>(std::ceil(static_cast<double>(left.count()) / 1000));
    if (seconds < 90) {
        return u"about %1 s left"_s.arg(locale.toString(std::max<long long>(seconds, 1)));
    }
    return u"about %1 min left"_s.arg(locale.toString((seconds + 30) / 60));
}

ProgressWindow::ProgressWindow(QWidget* owner, const QString& what, std::function<void()> onStop)
    : QDialog(owner), what_(what), text_(new QLabel(what, this)), left_(new QLabel(this)),
      bar_(new QProgressBar(this)), onStop_(std::move(onStop)) {
    setObjectName("BusyProgress");
    setWindowTitle(ToQt(ApplicationTitle()));
    UseDialogTitleBar(*this, onStop_ != nullptr);
    auto* layout = new QVBoxLayout(this);
    text_->setObjectName("BusyText");
    layout->addWidget(text_);
    bar_->setObjectName("BusyBar");
    bar_->setRange(0, 0);
    bar_->setTextVisible(false);
    bar_->setAccessibleName(what);
    layout->addWidget(bar_);
    left_->setObjectName("BusyLeft");
    layout->addWidget(left_);
    if (onStop_) {
        auto* buttons = new QDialogButtonBox(this);
        cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
        cancel_->setObjectName("BusyCancel");
        connect(cancel_, &QPushButton::clicked, this, &ProgressWindow::AskToStop);
        layout->addWidget(buttons);
    }
    // The whole caption shows, and the figures of a large file fit without the window growing.
    setMinimumWidth(
        std::max(TitleBarWidth(*this),
                 text_->fontMetrics().horizontalAdvance(what + u": 8,888 MB of 8,888 MB"_s) + 40));
}

void ProgressWindow::ShowDone(std::uint64_t done, std::uint64_t total,
                              std::chrono::milliseconds elapsed) {
    if (total == 0) {
        return; // nothing known yet: the bar goes on moving to and fro
    }
    done = std::min(std::max(done, shownDone_), total);
    // Thousandths of the whole, without overflowing for any size.
    const int permille =
        std::max(shownPermille_,
                 static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 1000.0));
    if (bar_->maximum() != 1000) {
        bar_->setRange(0, 1000);
    }
    bar_->setValue(permille);
    shownPermille_ = permille;
    shownDone_ = done;
    const QString text = u"%1: %2"_s.arg(what_, AmountOf(done, total));
    if (text_->text() != text) {
        text_->setText(text);
    }
    estimate_.Add(std::chrono::duration<double>(elapsed).count(),
                  static_cast<double>(done) / static_cast<double>(total));
    const std::optional<double> left = estimate_.SecondsLeft();
    if (left && permille < 1000 &&
        (estimatedAt_.count() < 0 || elapsed - estimatedAt_ >= kEstimateEvery)) {
        estimatedAt_ = elapsed;
        left_->setText(TimeLeft(std::chrono::milliseconds(std::llround(*left * 1000))));
    }
    const QString said = left_->text().isEmpty() ? text : text + u", "_s + left_->text();
    if (bar_->accessibleDescription() != said) {
        bar_->setAccessibleDescription(said);
    }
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
