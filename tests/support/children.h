#pragma once
// Finding a window's controls by name. A test that asks for a control the window lacks stops
// at once, naming it, instead of failing later on a null pointer.

#include <QLabel>
#include <QWidget>

namespace Tallyforge {

template <typename T = QWidget> T* childNamed(const QObject& parent, const QString& name) {
    auto* child = parent.findChild<T*>(name);
    if (child == nullptr) {
        qFatal("no %s named %s", T::staticMetaObject.className(), qPrintable(name));
    }
    return child;
}

// The form's client area, the parent of its controls (it scrolls when the screen is too small).
inline QWidget* clientArea(const QObject& form) {
    return childNamed(form, QStringLiteral("ClientArea"));
}

// The label that names `control`: the one beside it whose buddy it is.
inline QLabel* labelOf(const QWidget* control) {
    for (QLabel* label : control->parentWidget()->findChildren<QLabel*>()) {
        if (label->buddy() == control) {
            return label;
        }
    }
    qFatal("no label names %s", qPrintable(control->objectName()));
}

} // namespace Tallyforge
