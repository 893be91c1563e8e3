#pragma once
// The message of the exception of type E that a call raises, or a marker when it raises none.
// Plain C++, for the tests of the Qt-free core; an exception of another type is left to fail the
// test.

#include <string>

namespace Tallyforge {

template <typename E, typename Call> std::string messageOf(Call call) {
    try {
        call();
    } catch (const E& error) {
        return error.Message();
    }
    return "(nothing raised)";
}

} // namespace Tallyforge
