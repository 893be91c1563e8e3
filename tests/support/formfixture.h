#pragma once
// A real main window for widget tests: scripted file dialogs, error reports recorded instead
// of shown, and lines loaded from a text through the real load action.

#include "app/form1.h"
#include "app/startup.h"
#include "tests/support/faultysteps.h"
#include "tests/support/files.h"
#include "tests/support/scripteddialog.h"
#include "toolkit/errorreport.h"
#include "toolkit/question.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <deque>
#include <fstream>
#include <string>
#include <vector>

namespace Tallyforge {

struct FormFixture {
    ScriptedFileDialog* open = nullptr;
    ScriptedFileDialog* save = nullptr;
    std::vector<std::string> reports;   // error reports, as shown (full-stop rule applied)
    std::vector<std::string> reasons;   // the system's reason each report gave, empty for none
    std::vector<std::string> questions; // questions asked, as shown
    std::deque<bool> answers;           // the user's answers to them, Yes true; none left: No
    std::deque<SaveAnswer> saveAnswers; // answers to "Save changes ...?"; none left: Cancel
    // The file steps the window loads and saves through; a test may make them fail.
    std::unique_ptr<FaultySteps::System> files = MakeFaultySteps();
    std::unique_ptr<TForm1> form;
    QTemporaryDir dir;

    // Builds the window; the start-up load is answered with `startup` (cancel when empty).
    explicit FormFixture(const QString& startup = QString()) {
        SetErrorReportDisplay(ErrorReportDisplay(
            [this](const std::string&, const std::string& text, const std::string& reason) {
                reports.push_back(text);
                reasons.push_back(reason);
            }));
        SetQuestionDisplay([this](const std::string&, const std::string& text) {
            questions.push_back(text);
            if (answers.empty()) {
                return false;
            }
            const bool yes = answers.front();
            answers.pop_front();
            return yes;
        });
        SetSaveQuestionDisplay([this](const std::string&, const std::string& text) {
            questions.push_back(text);
            if (saveAnswers.empty()) {
                return SaveAnswer::Cancel;
            }
            const SaveAnswer answer = saveAnswers.front();
            saveAnswers.pop_front();
            return answer;
        });
        auto openDialog = std::make_unique<ScriptedFileDialog>();
        auto saveDialog = std::make_unique<ScriptedFileDialog>();
        open = openDialog.get();
        save = saveDialog.get();
        if (startup.isEmpty()) {
            open->NextCancel();
        } else {
            open->Next(startup);
        }
        form = CreateForm1(std::move(openDialog), std::move(saveDialog), *files);
    }
    ~FormFixture() {
        SetErrorReportDisplay(nullptr);
        SetQuestionDisplay(nullptr);
        SetSaveQuestionDisplay(nullptr);
    }

    // The error reports as text, for comparing with QStringList literals.
    QStringList reportList() const { return listOf(reports); }
    QStringList questionList() const { return listOf(questions); }
    static QStringList listOf(const std::vector<std::string>& texts) {
        QStringList list;
        for (const std::string& text : texts) {
            list << QString::fromStdString(text);
        }
        return list;
    }

    QString writeFile(const QString& name, const std::string& bytes) {
        const QString path = dir.filePath(name);
        // A test that went on without its file would fail later for a reason it does not show.
        if (!Tallyforge::writeFile(path, QByteArray::fromStdString(bytes))) {
            qFatal("cannot write the test file %s", qPrintable(path));
        }
        return path;
    }

    // Loads the lines (joined with CR LF) through the menu action.
    void load(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) {
            text += line + "\r\n";
        }
        open->Next(writeFile("load.txt", text));
        form->ActionLoadDB->trigger();
    }

    std::string line(int index) const {
        return std::string(form->ListBoxI->Line(static_cast<std::size_t>(index)));
    }

    // Shows the window and waits until it can take input.
    bool show() {
        form->show();
        return QTest::qWaitForWindowActive(form.get());
    }

    // A user click on a list line (the list must be visible).
    void clickLine(int row) {
        ListBox* list = form->ListBoxI;
        list->scrollTo(list->model()->index(row, 0));
        const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    }
};

} // namespace Tallyforge
