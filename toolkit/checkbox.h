#pragma once
// A two-state check box whose every state change notifies OnClick once: a user click (mouse or
// space bar) and a change made by SetChecked alike, disabled boxes included. Setting the state
// the box already has notifies nothing.

#include "toolkit/dispatch.h"

#include <QCheckBox>

namespace Tallyforge {

class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    CheckBox(QWidget* parent, const QString& name, const QString& caption);

    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked);

    Notify OnClick;

private:
    // Qt's own setter notifies nobody: out of reach, so that every program change goes through
    // SetChecked and its notification.
    using QAbstractButton::setChecked;
};

} // namespace Tallyforge
