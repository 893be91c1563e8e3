/*
 * Takes the code page from LC_ALL, LC_CTYPE or LANG, the first non-empty one.
 */
#include "text/systemcodepage.h"

#include <cstdlib>

namespace Tallyforge {

int SystemCodePage() {
    return CodePageForLocale(
        ChosenLocale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")));
}

} // namespace Tallyforge
