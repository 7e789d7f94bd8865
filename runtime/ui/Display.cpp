#include "Display.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstring>

namespace ui {

bool PlatformAsked(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    return false;
}

void UseOffscreenPlatform(int argc, char** argv) {
    if (!PlatformAsked(argc, argv))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
}

std::string MissingDisplay(int argc, char** argv) {
#if defined(_WIN32) || defined(__APPLE__)
    (void)argc;
    (void)argv;
    return {};
#else
    if (PlatformAsked(argc, argv) || !qEnvironmentVariableIsEmpty("DISPLAY") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {};
    return "DISPLAY is not set";
#endif
}

} // namespace ui
