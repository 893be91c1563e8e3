#pragma once
// Window managers cut a caption that is wider than its window, and Qt sizes a dialog by its
// contents only: a short message under the long application title reads "Tallyforge - Velm…".
// And without being told, some window managers give a dialog the minimise and maximise buttons
// of a main window.

class QWidget;

namespace Tallyforge {

// The width a window needs for its whole caption in the title bar: the caption in a bold title
// font (as most window managers draw it) plus room for the window icon and the minimise,
// maximise and close buttons, about two line heights each.
int TitleBarWidth(const QWidget& window);

// Gives a dialog the title bar of a dialog: its caption and a close button (none when
// `closeButton` is false), no minimise or maximise button. Call before the dialog is shown.
void UseDialogTitleBar(QWidget& dialog, bool closeButton = true);

} // namespace Tallyforge
