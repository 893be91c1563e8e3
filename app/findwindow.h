#pragma once
// The find window: a small window that stays over the main window without blocking it. It holds
// the text to find and whether case must match; its two buttons ask the main window to search,
// which tells it back whether anything was found.

#include <QDialog>
#include <cstddef>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

namespace Tallyforge {

class Edit;

class FindWindow : public QDialog {
    Q_OBJECT
public:
    explicit FindWindow(QWidget* parent);

    // The text as bytes, through the program's one conversion of text.
    std::string Text() const;
    bool MatchCase() const;

    // Shows the window with its text selected, ready to be typed over.
    void Present();
    // What a search from the line `from` (-1: none) found, under the text: "Not found", or
    // that it wrapped past the end or the start (said only while the window is shown), or
    // nothing.
    void ShowFound(std::optional<std::size_t> found, int from, bool forwards);

    Edit* FindText = nullptr;
    QPushButton* FindNext = nullptr;
    QPushButton* FindPrevious = nullptr;
    QCheckBox* MatchCaseBox = nullptr;
    QLabel* Status = nullptr;
};

} // namespace Tallyforge
