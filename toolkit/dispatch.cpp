#include "toolkit/dispatch.h"

#include "core/exceptions.h"
#include "toolkit/errorreport.h"

#include <new>

void dispatch(const std::function<void()>& handler) noexcept {
    try {
        try {
            handler();
        } catch (const Exception& e) {
            ShowErrorReport(e.message(), e.encoding());
        } catch (const std::bad_alloc&) {
            ShowErrorReport(kOutOfMemory);
        } catch (...) {
            ShowErrorReport(std::string());
        }
    } catch (...) {
        // The report itself failed (out of memory while formatting): nothing more can be shown.
    }
}

void dispatchNotify(const Notify& notify, QObject* sender) noexcept {
    if (notify) {
        dispatch([&] { notify(sender); });
    }
}
