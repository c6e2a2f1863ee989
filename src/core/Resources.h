#pragma once

// Registers the pictures compiled into the program (resources.qrc). The
// resources live in a static library, whose registration the linker would
// otherwise drop; every user of ":/" names calls this first. Calls after the
// first do nothing.
void InitProgramResources();
