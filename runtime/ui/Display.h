// What the GUI application's start needs to know before it exists: Qt ends the process (with
// status 134 and a screen of messages) when its platform cannot start.
#pragma once

#include <string>

namespace ui {

// True when the command line (-platform NAME) or QT_QPA_PLATFORM names Qt's platform.
bool PlatformAsked(int argc, char** argv);
// The platform differences (Desktop_unix.cpp, Desktop_win.cpp):
// A run that shows nothing starts on the offscreen platform, unless another was asked for.
// Windows, which always has a display, keeps its own platform.
void UseOffscreenPlatform(int argc, char** argv);
// Why a windowed start would find no display ("DISPLAY is not set"); empty when one is there
// or a platform was asked for. Windows always has a display.
std::string MissingDisplay(int argc, char** argv);

} // namespace ui
