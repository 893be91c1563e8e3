#pragma once

namespace Tallyforge {

// Registers the figure and the program icons (tallyforge.qrc) with Qt's resource system.
// tf_resources is a static library, so the linker would drop the compiled resource data that
// nothing references; calling this once, before the first QPixmap(":/figure.bmp") or
// QIcon(":/icons/...") is made, pulls it in. Calling it again is harmless.
void InitTallyforgeResources();

} // namespace Tallyforge
