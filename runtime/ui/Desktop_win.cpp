#include "Desktop.h"
#include "Display.h"

#include "FormFont.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QWidget>

#include <cstdio>

#include <windows.h>

namespace ui {

QStringList SystemInformationPrograms() {
    return {QStringLiteral("MSInfo32.EXE")};
}

bool StartDetached(const QString& program, const QStringList& arguments, QWidget* parent) {
    const HWND owner = parent ? reinterpret_cast<HWND>(parent->window()->winId()) : nullptr;
    const QByteArray file = program.toLocal8Bit();
    const QByteArray parameters = arguments.join(u' ').toLocal8Bit();
    const HINSTANCE result =
        ShellExecuteA(owner, "open", file.constData(), parameters.constData(), "", SW_SHOWNORMAL);
    // Values of 32 and below are the shell's failures.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

QString NativeFormFamily() {
    const QString family = QStringLiteral("MS Sans Serif");
    // Substitutes do not count: only a face of that name installed on the machine.
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive) ? family : QString();
}

void AddShippedFormFont() {
    const QString family = QString::fromLatin1(FormFontFamily);
    if (QFontDatabase::families().contains(family))
        return;
    const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    for (const QString& file : fonts.entryList({QStringLiteral("LiberationSans-*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
}

void UseFormFaceForTheApplication() {
    // The face and its size only: the forms' narrowing and hinting suit their fixed bounds, and
    // would reach everything else that paints with the application's font.
    const QFont form = FormFont();
    QFont font = QApplication::font();
    font.setFamily(form.family());
    font.setPixelSize(form.pixelSize());
    QApplication::setFont(font);
}

void UseParentConsole() {
    // A redirected output (a pipe, a file) is already there; only a console must be attached.
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE)
        return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
}

// The windows platform starts with or without a window shown, and needs no font folder as the
// offscreen one does here.
void UseOffscreenPlatform(int, char**) {}

std::string MissingDisplay(int, char**) {
    return {};
}

} // namespace ui
