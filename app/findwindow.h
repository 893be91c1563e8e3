#pragma once
// The find window: a small window that stays over the main window without blocking it. It holds
// the text to find and whether case must match, and runs Find Next and Find Previous over the
// list's lines: a line it finds is selected and shown as a click shows it, and it says under the
// text when nothing was found or the search went round (with the window closed, in a note at
// the list).

#include <QDialog>
#include <cstddef>
#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;

namespace Tallyforge {

class Edit;
class ListBox;

class FindWindow : public QDialog {
    Q_OBJECT
public:
    // Searches the lines of `list`; `select` selects a found line and shows it.
    FindWindow(QWidget* parent, const ListBox& list, std::function<void(std::size_t)> select);

    // Find Next and Find Previous as the menu holds them: the two buttons trigger them, and their
    // keys work in this window too.
    void UseActions(QAction* findNext, QAction* findPrevious);

    // Shows the window with its text selected, ready to be typed over.
    void Present();

    // The next line holding the text after the selected one, or the previous one before it (the
    // first or the last line when none is selected); the search goes round past the end or the
    // start, and the selected line comes last. Not found: a beep, and the selection stays. With
    // no text yet the window is shown to ask for one.
    void FindNextLine();
    void FindPreviousLine();

    Edit* FindText = nullptr;
    QPushButton* FindNext = nullptr;
    QPushButton* FindPrevious = nullptr;
    QCheckBox* MatchCaseBox = nullptr;
    QLabel* Status = nullptr;

private:
    void FindLine(bool forwards);
    // What a search from the line `from` (-1: none) found, under the text: "Not found", or
    // that it wrapped past the end or the start, or nothing; with the window closed it is said
    // in a note at the list.
    void ShowFound(std::optional<std::size_t> found, int from, bool forwards);

    const ListBox& list_;
    std::function<void(std::size_t)> select_;
};

} // namespace Tallyforge
