#include "toolkit/checkbox.h"

namespace Tallyforge {

CheckBox::CheckBox(QWidget* parent, const QString& name, const QString& caption)
    : QCheckBox(caption, parent) {
    setObjectName(name);
    setFocusPolicy(Qt::StrongFocus); // a click takes the focus on every desktop
    connect(this, &QCheckBox::clicked, this, [this] { DispatchNotify(OnClick, this); });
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
