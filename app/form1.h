#pragma once
// The main window: every control of the editor and every handler of the program. The window
// builds the controls and routes each action and control event to its handler; the handlers are
// short, and the work happens in editor/, flags/ and the find window, which receive the controls
// they touch.

#include "editor/recordeditor.h"
#include "flags/flagboxes.h"
#include "itemdb/savesteps.h"
#include "toolkit/checkbox.h"
#include "toolkit/combobox.h"
#include "toolkit/dispatch.h"
#include "toolkit/edit.h"
#include "toolkit/filedialog.h"
#include "toolkit/listbox.h"
#include "toolkit/picture.h"

#include <QMainWindow>
#include <array>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;

namespace Tallyforge {

class FindWindow;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // The item DB file is loaded and saved through `files`, the system's own steps.
    TForm1(std::unique_ptr<FileDialog> openDialog, std::unique_ptr<FileDialog> saveDialog,
           FileSystem& files);
    ~TForm1() override;

    // Menu and actions. The menu entries are the actions themselves.
    QAction* ActionLoadDB = nullptr;
    QMenu* File1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* LoadthewholeDB1 = nullptr; // the menu entry of ActionLoadDB
    QAction* ActionSaveDB = nullptr;
    QAction* SaveDB1 = nullptr; // the menu entry of ActionSaveDB

    // The Edit menu: finding a line, and adding, copying and removing lines. The three line
    // entries are also the list's context menu, and their keys act only while it has the focus.
    QMenu* Edit1 = nullptr;
    QAction* ActionUndo = nullptr; // undo and redo of the item DB, back to the load
    QAction* ActionRedo = nullptr;
    QAction* ActionFind = nullptr;
    QAction* ActionFindNext = nullptr;
    QAction* ActionFindPrevious = nullptr;
    QAction* ActionGoToItemId = nullptr;
    QAction* ActionInsertLine = nullptr;
    QAction* ActionDuplicateLine = nullptr;
    QAction* ActionDeleteLine = nullptr;
    FindWindow* FindWindow1 = nullptr;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;

    ListBox* ListBoxI = nullptr;

    LabeledEdit* LEI_ID = nullptr;
    LabeledEdit* LEI_NAME = nullptr;
    LabeledEdit* LEI_JNAME = nullptr;
    LabeledEdit* LEI_PRICE = nullptr;
    LabeledEdit* LEI_SELL = nullptr;
    LabeledEdit* LEI_WEIGHT = nullptr;
    ComboBox* CBI_TYPE = nullptr;
    LabeledEdit* LEI_ATK = nullptr;
    LabeledEdit* LEI_DEF = nullptr;
    LabeledEdit* LEI_RANGE = nullptr;
    LabeledEdit* LEI_SLOT = nullptr;
    LabeledEdit* LEI_JOB = nullptr;
    ComboBox* CBI_SEX = nullptr;
    LabeledEdit* LEI_WLV = nullptr;
    LabeledEdit* LEI_ELV = nullptr;
    LabeledEdit* LEI_VIEW = nullptr;
    LabeledEdit* LEI_SCRIPT = nullptr;
    LabeledEdit* LEI_ITEM = nullptr;

    QGroupBox* GBI_JOBS = nullptr;
    std::array<CheckBox*, 31> CBI_Class{}; // CBI_0 .. CBI_30, index = bit
    CheckBox* CBI_L21 = nullptr;
    CheckBox* CBI_L22 = nullptr;
    CheckBox* CBI_U = nullptr;
    CheckBox* CBI_B = nullptr;
    CheckBox* CBI_CHECKALL = nullptr;

    QGroupBox* GroupBox1 = nullptr;
    Picture* Image1 = nullptr;
    std::array<CheckBox*, 16> CBI_Place{}; // CBI_E9, CBI_E3, ... index = bit of the place mask

    LabeledEdit* LEI_LOC = nullptr;
    LabeledEdit* LEI_UPPER = nullptr;
    LabeledEdit* LEI_REFINEABLE = nullptr;

    std::unique_ptr<FileDialog> OpenDialog1;
    std::unique_ptr<FileDialog> SaveDialog1;
    FileSystem& files_;

    // Handlers: each takes the sender, the action or control whose event runs it.
    void Exit1Click(QObject* Sender);
    void ActionLoadDBExecute(QObject* Sender);
    void FormCreate(QObject* Sender);
    void ListBoxIClick(QObject* Sender);
    void CBI_CHECKALLClick(QObject* Sender);
    void EquipLocToIntClick(QObject* Sender);
    void LEI_LOCChange(QObject* Sender);
    void CBI_ClassClick(QObject* Sender);
    void LEI_ITEMChange(QObject* Sender);
    void LEI_ITEMExit(QObject* Sender);
    void UpdateLineClick(QObject* Sender);
    void ActionSaveDBExecute(QObject* Sender);
    void ActionUndoExecute(QObject* Sender);
    void ActionRedoExecute(QObject* Sender);
    void ActionFindExecute(QObject* Sender);
    void ActionFindNextExecute(QObject* Sender);
    void ActionFindPreviousExecute(QObject* Sender);
    void ActionGoToItemIdExecute(QObject* Sender);
    void ActionInsertLineExecute(QObject* Sender);
    void ActionDuplicateLineExecute(QObject* Sender);
    void ActionDeleteLineExecute(QObject* Sender);

    // Whether the item DB holds changes that were not saved.
    bool ItemDbChanged() const { return editorState_.history.Changed(); }

protected:
    // The close button and Exit: unsaved changes are not dropped without a question.
    void closeEvent(QCloseEvent* event) override;

private:
    // Asks `question` when the item DB holds unsaved changes; true when the work may go on
    // (nothing to ask, saved, or discarded).
    bool MayDropChanges(const char* question);
    // Saves the item DB to `path`, asking before it replaces another file there or another
    // program's change; false when the user would rather choose another name.
    bool SaveItemDbTo(const FilePath& path);
    // The question before another file at `path` is replaced; throws where it may not be.
    std::string ReplaceQuestion(const FilePath& path);
    EditorControls MakeEditorControls();
    FieldControls MakeFieldControls() const; // built from the layout tables, by field number
    UpperFlagBoxes MakeUpperFlagBoxes() const;
    // The upper-flag box members by bit: Baby, Upper, 2-1, 2-2.
    static const std::array<CheckBox * TForm1::*, 4> kUpperFlagMembers;
    void BuildMenu();
    void BuildEditMenu();
    void BuildControls();
    void BuildClassBoxes();
    void BuildPlaceBoxes();
    // The handler as a control or an action runs it.
    Notify Handler(void (TForm1::*handler)(QObject*));
    void BindHandlers();
    void ChainTabOrder();
    void Anchor(QSize client);

    EditorControls editor_; // built once, with the window's controls
    EditorState editorState_;
    bool exiting_ = false; // Exit was chosen and agreed to: closing asks no more
    // The item DB file this run loaded or last saved; a save over any other file asks first.
    std::optional<FileIdentity> loadedFile_;
    std::optional<FilePath> loadedPath_; // the name it was loaded from or last saved to
};

} // namespace Tallyforge
