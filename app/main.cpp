#include "app/form1.h"

using namespace Tallyforge;

int main(int argc, char** argv) {
    return RunTallyforge(argc, argv);
}
