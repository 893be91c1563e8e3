#pragma once
// The program's start: the main window created with its start-up load, and the whole run.

#include "app/form1.h"
#include "itemdb/savesteps.h"
#include "toolkit/filedialog.h"

#include <memory>

namespace Tallyforge {

// Creates the main window hidden with all its controls, then runs FormCreate: the start-up load,
// whose open dialog therefore comes before the window. A failure there is reported at once and
// creation goes on.
// The item DB file is loaded and saved through `files`.
std::unique_ptr<TForm1> CreateForm1(std::unique_ptr<FileDialog> openDialog,
                                    std::unique_ptr<FileDialog> saveDialog,
                                    FileSystem& files = ProgramFileSystem());

// The program's start sequence; returns the exit code, always 0.
int RunTallyforge(int argc, char** argv);

} // namespace Tallyforge
