#include "text/systemcodepage.h"

#include <windows.h>

int SystemCodePage() {
    return static_cast<int>(GetACP());
}
