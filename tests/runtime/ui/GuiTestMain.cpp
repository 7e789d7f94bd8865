// Runs the GoogleTest cases inside a QApplication, so widgets can be built and shown.
#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Threads.h"

#include <cstring>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv) {
    const TAwaitStartingThreadsAtEnd threadsStarted;
    // Test discovery only lists names; it runs without ctest's environment, maybe headless.
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    if (!listing && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every run gets a private runtime folder (mode 0700, removed afterwards), whatever the
    // desktop session has; ctest cannot pass it through test discovery.
    QTemporaryDir runtimeDir;
    if (!listing && runtimeDir.isValid())
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    // Nor does any test note its openings of favorites in the user's own state folder.
    if (!listing && runtimeDir.isValid())
        qputenv("XDG_STATE_HOME", (runtimeDir.path() + "/state").toLocal8Bit());
    // Only the declared fonts, whatever else the machine has; programs the tests start
    // inherit the setting. On Windows the offscreen platform reads the fonts of one folder:
    // fonts/ beside the programs of the build tree.
#ifdef _WIN32
    if (!listing && qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR")) {
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        const QString fonts = QFileInfo(QString::fromWCharArray(self)).absolutePath() + "/fonts";
        qputenv("QT_QPA_FONTDIR", fonts.toLocal8Bit());
    }
#else
    if (!listing)
        qputenv("FONTCONFIG_FILE", QUENDLE_TEST_FONTCONFIG);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QApplication> app;
    if (!listing)
        app = std::make_unique<QApplication>(argc, argv);
    return RUN_ALL_TESTS();
}
