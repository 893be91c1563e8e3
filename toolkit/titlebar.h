#pragma once
// Window managers cut a caption that is wider than its window, and Qt sizes a dialog by its
// contents only: a short message under the long application title reads "Tallyforge - Velm…".

class QWidget;

// The width a window needs for its whole caption in the title bar: the caption in a bold title
// font (as most window managers draw it) plus room for the window icon and the minimise,
// maximise and close buttons, about two line heights each.
int TitleBarWidth(const QWidget& window);
