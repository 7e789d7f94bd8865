// What the desktop of each platform does its own way, one function a difference
// (Desktop_unix.cpp, Desktop_win.cpp).
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace ui {

// The system-information programs the About box tries, in order, as StartDetached takes them.
QStringList SystemInformationPrograms();

// Starts a program detached, as the platform's shell does: on Windows ShellExecuteA's "open"
// of the file by name alone (the shell finds it), with parent's window as the owner; elsewhere
// the program found on PATH. False when it could not be started.
bool StartDetached(const QString& program, const QStringList& arguments, QWidget* parent);

// The face the forms were designed in when the machine has it ("MS Sans Serif" on Windows),
// else empty: the declared stand-in face is used instead.
QString NativeFormFamily();

// Makes the declared stand-in face known to Qt where the platform does not install it: on
// Windows from the fonts/ folder shipped beside the program. Nothing elsewhere.
void AddShippedFormFont();

// Gives the application's own menus, tabs and bars the forms' face (FormFont) on Windows, where
// the system's interface face may be missing (Wine has none of its own, and Qt's stand-in is
// a serif face). Nothing elsewhere: the desktop's font stays. The forms set their own font.
void UseFormFaceForTheApplication();

// Lets a program without a console of its own print to the console it was started from
// (Windows); output that is already redirected stays where it goes. Nothing elsewhere.
void UseParentConsole();

} // namespace ui
