#include "resources/tallyforge_resources.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE must be used outside any namespace; it names the qrc file's base name.
static void InitResourcesOutsideTheNamespace() {
    Q_INIT_RESOURCE(tallyforge);
}

namespace Tallyforge {

void InitTallyforgeResources() {
    InitResourcesOutsideTheNamespace();
}

} // namespace Tallyforge
