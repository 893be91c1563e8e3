/*
 * Dispatch runs a handler and turns each exception into one error report. An outer try swallows
 * whatever the report itself throws, so nothing leaves these noexcept functions. DispatchNotify
 * and BindAction route control and action handlers through it.
 */
#include "toolkit/dispatch.h"

#include "core/exceptions.h"
#include "toolkit/errorreport.h"

#include <QAction>

#include <new>

namespace Tallyforge {

void Dispatch(const std::function<void()>& handler) noexcept {
    try {
        try {
            handler();
        } catch (const Exception& e) {
            ShowErrorReport(e);
        } catch (const std::bad_alloc&) {
            ShowErrorReport(kOutOfMemory);
        } catch (...) {
            // Any other exception is reported with empty text.
            ShowErrorReport(std::string());
        }
    } catch (...) {
        // The report itself failed (out of memory while formatting): nothing more can be shown.
    }
}

void DispatchNotify(const Notify& notify, QObject* sender) noexcept {
    if (notify) {
        Dispatch([&] { notify(sender); });
    }
}

void BindAction(QAction* action, Notify notify) {
    QObject::connect(action, &QAction::triggered, action,
                     [action, notify = std::move(notify)] { DispatchNotify(notify, action); });
}

} // namespace Tallyforge
