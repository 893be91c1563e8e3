#pragma once
// A two-state check box whose every state change notifies OnClick once: a user click (mouse or
// space bar) and a change made by SetChecked alike, disabled boxes included. Setting the state
// the box already has notifies nothing. While its gate names a reason, a user's click leaves the
// box as it was and notifies nothing: it beeps and notes why beside the box.

#include "toolkit/dispatch.h"
#include "toolkit/note.h"

#include <QCheckBox>

#include <utility>

namespace Tallyforge {

class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    CheckBox(QWidget* parent, const QString& name, const QString& caption);

    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked);

    Notify OnClick;

    // Asked before a user's click changes the box; program changes pass.
    void SetUserGate(ChangeGate gate) { gate_ = std::move(gate); }

protected:
    void nextCheckState() override;

private:
    // Qt's own setter notifies nobody: out of reach, so that every program change goes through
    // SetChecked and its notification.
    using QAbstractButton::setChecked;

    ChangeGate gate_;
    bool refused_ = false; // the click under way was refused: it notifies nobody
};

} // namespace Tallyforge
