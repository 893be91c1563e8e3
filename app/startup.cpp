#include "app/startup.h"

#include "core/exceptions.h"
#include "resources/tallyforge_resources.h"
#include "resources/version.h"
#include "text/systemcodepage.h"
#include "toolkit/bytes.h"
#include "toolkit/dispatch.h"
#include "toolkit/errorreport.h"
#include "toolkit/screenfit.h"

#include <QApplication>
#include <QIcon>

namespace Tallyforge {

using namespace Qt::StringLiterals;

namespace {
const char* const kApplicationTitle = "Tallyforge - Velmora ITEM DB Editor by Brannock";
}

std::unique_ptr<TForm1> CreateForm1(std::unique_ptr<FileDialog> openDialog,
                                    std::unique_ptr<FileDialog> saveDialog, FileSystem& files) {
    auto form = std::make_unique<TForm1>(std::move(openDialog), std::move(saveDialog), files);
    TForm1* created = form.get();
    // The start-up load runs while the window is still hidden; its failure is reported at once
    // and creation goes on.
    Dispatch([created] { created->FormCreate(created); });
    return form;
}

int RunTallyforge(int argc, char** argv) {
    // The program reads no arguments: Qt gets only the program name.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication application(qtArgc, argv);
    // Before any file dialog: Qt's dialog would read and write its settings in the user's
    // configuration folder. The run keeps nothing.
    KeepNoDialogSettings();
    // Every text is shown and typed in the system's code page, chosen once, here.
    UseCodePage(SystemCodePage());
    try {
        InitTallyforgeResources();
        SetApplicationTitle(kApplicationTitle);
        QApplication::setApplicationName(u"Tallyforge"_s);
        QApplication::setApplicationVersion(QLatin1String(TF_VERSION_STRING));
        // Every size, so that a scaled screen or a large task switcher gets a sharp one.
        QIcon icon;
        for (int size : {16, 32, 48, 64, 128, 256}) {
            icon.addFile(u":/icons/tallyforge-%1.png"_s.arg(size), QSize(size, size));
        }
        QApplication::setWindowIcon(icon);

        std::unique_ptr<TForm1> form1 =
            CreateForm1(std::make_unique<SystemFileDialog>(SystemFileDialog::Kind::Open),
                        std::make_unique<SystemFileDialog>(SystemFileDialog::Kind::Save));
        // The designed place and size where they fit the screen; on a small or strongly scaled
        // one the window is moved (and only if need be shrunk) so that all of it shows.
        FitOnScreen(form1.get());
        form1->show();
        QApplication::exec();
    } catch (const Exception& e) {
        ShowErrorReport(e);
    } catch (...) {
        ShowErrorReport(std::string());
    }
    return 0;
}

} // namespace Tallyforge
