#pragma once
// The program's two captions as the user reads them, for the tests that look for its windows:
// the main window's, and the application title over the error reports and the progress window.
// The end-to-end scripts have the same two in tests/e2e/lib.sh. Plain C++.

namespace Tallyforge {

inline constexpr char kMainWindowCaption[] =
    "Tallyforge - Velmora DB Items Editor by Brannock v 1.1";
inline constexpr char kApplicationTitle[] = "Tallyforge - Velmora ITEM DB Editor by Brannock";

} // namespace Tallyforge
