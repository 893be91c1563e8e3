#include "app/startup.h"

using namespace Tallyforge;

int main(int argc, char** argv) {
    return RunTallyforge(argc, argv);
}
