/*
 * Returns the system's ANSI code page, as GetACP reports it.
 */
#include "text/systemcodepage.h"

#include <windows.h>

namespace Tallyforge {

int SystemCodePage() {
    return static_cast<int>(GetACP());
}

} // namespace Tallyforge
