#pragma once
// What a file call threw, as "<class>: <message>", or "no exception": one text to compare.

#include "core/exceptions.h"

#include <QByteArray>

#include <exception>
#include <functional>

namespace Tallyforge {

inline QByteArray outcome(const std::function<void()>& call) {
    try {
        call();
    } catch (const EFOpenError& e) {
        return "EFOpenError: " + QByteArray::fromStdString(e.Message());
    } catch (const EFCreateError& e) {
        return "EFCreateError: " + QByteArray::fromStdString(e.Message());
    } catch (const EWriteError& e) {
        return "EWriteError: " + QByteArray::fromStdString(e.Message());
    } catch (const EOutOfResources& e) {
        return "EOutOfResources: " + QByteArray::fromStdString(e.Message());
    } catch (const std::exception& e) {
        return QByteArray("other exception: ") + e.what();
    }
    return "no exception";
}

} // namespace Tallyforge
