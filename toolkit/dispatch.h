#pragma once
// User events reach handlers only through dispatch, so that no exception ever crosses a Qt
// signal or the event loop: a failure of the family is shown by the error report, anything
// else as a report without text, and the event loop goes on.

#include <QObject>
#include <functional>

class QAction;

namespace Tallyforge {

// A handler bound to a control event; the sender is the control.
using Notify = std::function<void(QObject* sender)>;

void Dispatch(const std::function<void()>& handler) noexcept;

// Runs a bound handler for a user event, when one is bound.
void DispatchNotify(const Notify& notify, QObject* sender) noexcept;

// Binds a handler to an action (a menu entry or a key) as a control's event is bound: each
// trigger runs it through DispatchNotify, the action as the sender.
void BindAction(QAction* action, Notify notify);

} // namespace Tallyforge
