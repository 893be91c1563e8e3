#include "toolkit/checkbox.h"

#include <utility>

namespace Tallyforge {

CheckBox::CheckBox(QWidget* parent, const QString& name, const QString& caption)
    : QCheckBox(caption, parent) {
    setObjectName(name);
    setFocusPolicy(Qt::StrongFocus); // a click takes the focus on every desktop
    connect(this, &QCheckBox::clicked, this, [this] {
        if (std::exchange(refused_, false)) {
            return;
        }
        DispatchNotify(OnClick, this);
    });
}

// Every user click (mouse, space bar) turns the box here, before Qt says it was clicked.
void CheckBox::nextCheckState() {
    if (const QString why = gate_ ? gate_() : QString(); !why.isEmpty()) {
        refused_ = true;
        RefuseInput(this, why);
        return;
    }
    QCheckBox::nextCheckState();
}

void CheckBox::SetChecked(bool checked) {
    if (checked == isChecked()) {
        return;
    }
    {
        const QSignalBlocker blocker(this);
        setChecked(checked);
    }
    if (OnClick) {
        OnClick(this); // the program's own call: a failure travels up to the caller
    }
}

} // namespace Tallyforge
