#pragma once

namespace Tallyforge {
// What assistive technology reads of the item list: a list of lines, each line an item of it,
// with no table, column or header, though the widget is a one-column table view.

// Installs, once, the accessibility factory that gives every ListBox this interface.
void InstallAccessibleLines();

} // namespace Tallyforge
