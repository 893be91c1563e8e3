#include "app/startup.h"

#include <csignal>

using namespace Tallyforge;

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // A write past the file size limit must fail as a full disk does, not end the program with
    // the unsaved list.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    return RunTallyforge(argc, argv);
}
