// The handlers of the main window. Each is a short call into editor/ or flags/; handlers reach
// each other only through the controls they write.

#include "app/form1.h"

#include "editor/linecommands.h"
#include "editor/recordeditor.h"
#include "flags/flagboxes.h"
#include "flags/systemlocale.h"
#include "itemdb/fileerrors.h"
#include "itemdb/itemdbfile.h"
#include "itemdb/savesteps.h"
#include "record/scan.h"
#include "toolkit/busywork.h"
#include "toolkit/errorreport.h"
#include "toolkit/question.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLocale>

namespace Tallyforge {

using namespace Qt::StringLiterals;

namespace {

// What the progress window says while a file of millions of lines is read or written; it adds
// how far the work is.
QString BusyText(const char* doing, const QString& path) {
    return u"%1 %2"_s.arg(QLatin1String(doing), QFileInfo(path).fileName());
}

} // namespace

EditorControls TForm1::MakeEditorControls() {
    return {ListBoxI,
            LEI_ITEM,
            MakeFieldControls(),
            [this](std::int32_t mask) { ClassMaskToBoxes(CBI_Class, mask); },
            [this](std::int32_t value) { PlaceMaskToBoxes(CBI_Place, value); },
            [this] {
                RefreshUpperFlags(*LEI_UPPER, MakeUpperFlagBoxes(),
                                  LocaleDescriptionOf(QLocale::system()));
            },
            [this] { ClearUpperFlags(MakeUpperFlagBoxes()); },
            CBI_CHECKALL};
}

Notify TForm1::Handler(void (TForm1::*handler)(QObject*)) {
    return [this, handler](QObject* sender) { (this->*handler)(sender); };
}

// Every handler is bound the same way, as a Notify: a control runs it for its events, and
// BindAction for an action's trigger; what the user does reaches it through dispatch, with the
// action or control as the sender.
void TForm1::BindHandlers() {
    BindAction(ActionLoadDB, Handler(&TForm1::ActionLoadDBExecute));
    BindAction(ActionSaveDB, Handler(&TForm1::ActionSaveDBExecute));
    BindAction(Exit1, Handler(&TForm1::Exit1Click));
    BindAction(ActionUndo, Handler(&TForm1::ActionUndoExecute));
    BindAction(ActionRedo, Handler(&TForm1::ActionRedoExecute));
    BindAction(ActionFind, Handler(&TForm1::ActionFindExecute));
    BindAction(ActionFindNext, Handler(&TForm1::ActionFindNextExecute));
    BindAction(ActionFindPrevious, Handler(&TForm1::ActionFindPreviousExecute));
    BindAction(ActionGoToItemId, Handler(&TForm1::ActionGoToItemIdExecute));
    BindAction(ActionInsertLine, Handler(&TForm1::ActionInsertLineExecute));
    BindAction(ActionDuplicateLine, Handler(&TForm1::ActionDuplicateLineExecute));
    BindAction(ActionDeleteLine, Handler(&TForm1::ActionDeleteLineExecute));

    editor_ = MakeEditorControls();
    ListBoxI->OnClick = Handler(&TForm1::ListBoxIClick);
    for (const FieldControl& field : editor_.fields) {
        field.Bind(Handler(&TForm1::UpdateLineClick));
    }
    LEI_ITEM->OnChange = Handler(&TForm1::LEI_ITEMChange);
    LEI_ITEM->OnExit = Handler(&TForm1::LEI_ITEMExit);
    LEI_LOC->OnExit = Handler(&TForm1::LEI_LOCChange);
    for (CheckBox* box : CBI_Class) {
        box->OnClick = Handler(&TForm1::CBI_ClassClick);
    }
    CBI_CHECKALL->OnClick = Handler(&TForm1::CBI_CHECKALLClick);
    for (CheckBox* box : CBI_Place) {
        box->OnClick = Handler(&TForm1::EquipLocToIntClick);
    }
    // The upper-flag boxes only display the Upper value: no handler.

    // A change that no line would keep is refused before the control takes it.
    std::vector<CheckBox*> boxes(CBI_Class.begin(), CBI_Class.end());
    boxes.insert(boxes.end(), CBI_Place.begin(), CBI_Place.end());
    boxes.insert(boxes.end(), {CBI_CHECKALL, CBI_B, CBI_U, CBI_L21, CBI_L22});
    RefuseChangesNoLineWouldKeep(editor_, boxes);
}

void TForm1::Exit1Click(QObject*) {
    if (MayDropChanges("Save changes to the item DB before closing?")) {
        exiting_ = true; // quitting closes the window, which would ask again
        QApplication::quit();
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    bool mayClose = exiting_;
    if (!mayClose) {
        Dispatch([&] { mayClose = MayDropChanges("Save changes to the item DB before closing?"); });
    }
    if (mayClose) {
        QMainWindow::closeEvent(event);
    } else {
        event->ignore();
    }
}

bool TForm1::MayDropChanges(const char* question) {
    if (!ItemDbChanged()) {
        return true;
    }
    switch (AskSaveDiscardCancel(QLatin1String(question))) {
    case SaveAnswer::Save:
        ActionSaveDBExecute(ActionSaveDB); // a failure is reported, and nothing goes on
        return !ItemDbChanged();
    case SaveAnswer::Discard:
        return true;
    case SaveAnswer::Cancel:
        break;
    }
    return false;
}

void TForm1::FormCreate(QObject* Sender) {
    ActionLoadDBExecute(Sender);
}

void TForm1::ActionLoadDBExecute(QObject*) {
    if (!MayDropChanges("Save changes to the item DB before loading another file?")) {
        return;
    }
    if (!OpenDialog1->Execute()) {
        return;
    }
    // The new lines are read whole before they replace the list: a failure, or the user's
    // Cancel, leaves it as it was.
    const FilePath path = OpenDialog1->FileName();
    LoadedItemDb loaded;
    std::int32_t largestItemId = 0;
    const bool done = RunWithProgress(
        BusyText("Loading", path.Shown()),
        [&](BusyProgress& progress) {
            std::uint64_t whole = 0;
            loaded = ReadItemDbFile(files_, path, [&](std::uint64_t sofar, std::uint64_t size) {
                whole = size;
                progress.Report(sofar, size);
            });
            largestItemId = LargestItemIdOf(loaded.lines); // here, so that no Insert waits for it
            // A Cancel given at the very end is heard here.
            progress.Report(whole, whole);
        },
        Stoppable::Yes);
    if (!done) {
        return;
    }
    ListBoxI->SetLines(std::move(loaded.lines));
    loadedFile_ = loaded.identity;
    loadedPath_ = path;
    editorState_.history.Clear();
    editorState_.largestItemId = largestItemId;
    ListBoxIClick(this);
    // A NUL byte ended the text: the lines before it stay loaded, and the user learns that the
    // rest was left out before a save over the same file drops it. A backup copy left by an
    // interrupted save is reported too, the one report after the other.
    if (loaded.cutShort && loaded.leftBackup) {
        ShowErrorReport(loaded.cutShort->Message(), loaded.cutShort->Encoding());
    }
    if (loaded.leftBackup) {
        throw *loaded.leftBackup;
    }
    if (loaded.cutShort) {
        throw *loaded.cutShort;
    }
}

void TForm1::ActionSaveDBExecute(QObject*) {
    // The dialog proposes the name last saved, which may be another file than the one loaded:
    // replacing that is asked, and No chooses again.
    while (SaveDialog1->Execute()) {
        if (SaveItemDbTo(SaveDialog1->FileName())) {
            return;
        }
    }
}

bool TForm1::SaveItemDbTo(const FilePath& path) {
    SaveOptions options;
    options.replaceOnly = Replaceable{loadedFile_, std::nullopt};
    for (;;) {
        // Another file at the name (any file, when none was loaded) is replaced only if the user
        // says so; asked again should another take its place before the save.
        if (const std::optional<FileIdentity> other = OtherFileAt(files_, path, loadedFile_);
            other && other != options.replaceOnly->agreed) {
            if (!AskYesNo(QString::fromStdString(ReplaceQuestion(path)))) {
                return false;
            }
            options.replaceOnly->agreed = other;
            options.overwrite = other; // agreed to as it stands, changed or not
        }
        // The window only paints meanwhile, which reads the lines and changes none. The user's
        // Cancel is heard until the new text is put in place; the file is then as it was, and
        // nothing is reported. The check for another program's change may read the whole file,
        // so it runs here too, and the question comes after it.
        SaveOutcome outcome = SaveOutcome::Saved;
        std::optional<FileIdentity> saved;
        std::optional<FileIdentity> changed;
        const bool done = RunWithProgress(
            BusyText("Saving", path.Shown()),
            [&](BusyProgress& progress) {
                options.progress = [&progress](std::uint64_t written, std::uint64_t total) {
                    progress.Report(written, total);
                };
                options.saved = [&saved](const FileIdentity& file) { saved = file; };
                options.changed = [&changed](const FileIdentity& file) { changed = file; };
                outcome = WriteItemDbFile(files_, path, ListBoxI->Lines(), options);
            },
            Stoppable::Yes);
        if (done && outcome == SaveOutcome::Saved) {
            editorState_.history.MarkSaved();
            loadedFile_ = saved;
            loadedPath_ = path;
        }
        // Another program changed the file since it was loaded or saved here: its change is lost
        // only if the user says so. Asked again should it change once more before the save.
        if (done && outcome == SaveOutcome::ChangedOnDisk && changed) {
            if (!AskYesNo(QString::fromStdString(ChangedOnDiskQuestion(path)))) {
                return true;
            }
            options.overwrite = changed;
        }
        if (!done ||
            (outcome != SaveOutcome::ChangedOnDisk && outcome != SaveOutcome::AnotherFile)) {
            return true;
        }
    }
}

std::string TForm1::ReplaceQuestion(const FilePath& path) {
    // At the item DB's own name another file took its place since: the question says so, and
    // whose it is.
    if (loadedPath_ && loadedPath_->Native() == path.Native()) {
        const std::optional<FileOwner> owner = files_.OwnerOf(path);
        const std::string name = owner ? owner->name : std::string("unknown");
        if (owner && owner->anotherUserWhileElevated) {
            throw AnotherUsersFileAtTheName(path, name);
        }
        return NowAnotherFileQuestion(path, name);
    }
    return OtherFileQuestion(path);
}

void TForm1::ListBoxIClick(QObject*) {
    ShowSelectedLine(editor_, editorState_);
}

void TForm1::UpdateLineClick(QObject* Sender) {
    RebuildSelectedLine(editor_, editorState_, Sender);
}

void TForm1::LEI_ITEMChange(QObject*) {
    StoreRawLine(editor_, editorState_);
}

void TForm1::LEI_ITEMExit(QObject*) {
    RawLineLeft(editor_, editorState_);
}

// A box that a selection sets changes nothing else: the selection shows the line's own texts.
void TForm1::CBI_ClassClick(QObject* Sender) {
    if (!ShowingLine(editorState_)) {
        ClassBoxClicked(CBI_Class, Sender, *LEI_JOB);
    }
}

void TForm1::CBI_CHECKALLClick(QObject*) {
    CheckAllClicked(*CBI_CHECKALL, CBI_Class);
}

void TForm1::EquipLocToIntClick(QObject* Sender) {
    if (!ShowingLine(editorState_)) {
        PlaceBoxClicked(CBI_Place, Sender, *LEI_LOC);
    }
}

void TForm1::LEI_LOCChange(QObject*) {
    PlaceEditLeft(*LEI_LOC, CBI_Place);
}

} // namespace Tallyforge
