#include "Desktop.h"
#include "Display.h"

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>

namespace ui {

QStringList SystemInformationPrograms() {
    // System-information viewers of the common Linux desktops, dedicated ones first, then the
    // desktops' system monitors, which show the hardware and system overview too.
    return {
        QStringLiteral("hardinfo2"),          QStringLiteral("hardinfo"),
        QStringLiteral("kinfocenter"),        QStringLiteral("gnome-system-monitor"),
        QStringLiteral("mate-system-monitor"), QStringLiteral("xfce4-taskmanager"),
        QStringLiteral("lxtask"),
    };
}

bool StartDetached(const QString& program, const QStringList& arguments, QWidget*) {
    const QString path = program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
    return !path.isEmpty() && QProcess::startDetached(path, arguments);
}

QString NativeFormFamily() {
    // Never "MS Sans Serif" here: a face of that name (Wine's, say) would lay the forms out
    // unlike every other machine.
    return {};
}

void AddShippedFormFont() {}

void UseFormFaceForTheApplication() {}

void UseParentConsole() {}

void UseOffscreenPlatform(int argc, char** argv) {
    if (!PlatformAsked(argc, argv))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
}

std::string MissingDisplay(int argc, char** argv) {
    if (PlatformAsked(argc, argv) || !qEnvironmentVariableIsEmpty("DISPLAY") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {};
    return "DISPLAY is not set";
}

} // namespace ui
