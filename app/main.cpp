#include "app/form1.h"

int main(int argc, char** argv) { return RunTallyforge(argc, argv); }
