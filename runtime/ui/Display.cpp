/*
 * Reports whether Qt's platform was already chosen, through QT_QPA_PLATFORM or a -platform option.
 */
#include "Display.h"

#include <QtGlobal>

#include <cstring>

namespace ui {

bool PlatformAsked(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    // Index 0 is skipped as the program's name, and only the exact option word counts, not a
    // joined "--platform=NAME".
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    return false;
}

} // namespace ui
