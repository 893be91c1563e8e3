/*
 * An application-wide event filter catches Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z aimed at a writable
 * QLineEdit. At ShortcutOverride it accepts the key, so no shortcut claims it. At the KeyPress
 * that follows, it calls the edit's undo or redo and consumes the key. Every other event, and
 * these keys aimed at other widgets, pass through untouched.
 */
#include "toolkit/editkeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace Tallyforge {

namespace {

enum class EditKey { None, Undo, Redo };

EditKey EditKeyOf(const QKeyEvent& key) {
    // Only these four modifiers count, so keypad or group flags do not matter. Ctrl+Alt+Z, for
    // example, matches nothing.
    const Qt::KeyboardModifiers modifiers =
        key.modifiers() &
        (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key.key() == Qt::Key_Z && modifiers == Qt::ControlModifier) {
        return EditKey::Undo;
    }
    if ((key.key() == Qt::Key_Y && modifiers == Qt::ControlModifier) ||
        (key.key() == Qt::Key_Z && modifiers == (Qt::ControlModifier | Qt::ShiftModifier))) {
        return EditKey::Redo;
    }
    return EditKey::None;
}

class UndoKeysInEdits : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt sends ShortcutOverride before KeyPress. Accepting it delivers the key to the widget
        // as a KeyPress instead of firing a shortcut.
        const bool override = event->type() == QEvent::ShortcutOverride;
        if (!override && event->type() != QEvent::KeyPress) {
            return false;
        }
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (edit == nullptr || edit->isReadOnly()) {
            return false;
        }
        const EditKey key = EditKeyOf(*static_cast<QKeyEvent*>(event));
        if (key == EditKey::None) {
            return false;
        }
        if (override) {
            event->accept(); // the key goes to the edit, not to a shortcut
            return true;
        }
        // The edit's own undo and redo, which notify as any change the user makes does.
        if (key == EditKey::Undo) {
            edit->undo();
        } else {
            edit->redo();
        }
        return true;
    }
};

} // namespace

void KeepUndoKeysInEdits(QObject* owner) {
    // The filter is a child of owner, so it is deleted along with owner, and the application stops
    // using it.
    qApp->installEventFilter(new UndoKeysInEdits(owner));
}

} // namespace Tallyforge
