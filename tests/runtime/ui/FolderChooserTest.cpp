/*
 * Tests where the folder chooser window is placed on a screen. It also tests how BrowseForFolder
 * hands the current folder and prompt to the modal interaction and takes back the answer. Each
 * case installs a scripted modal interaction that supplies the answer and records each request and
 * error for checking.
 */
#include "FolderChooser.h"
#include "AccentedNames.h"
#include "QtPrinters.h"
#include "ScriptedModal.h"
#include "TextBytes.h"

#include <gtest/gtest.h>

// The window is centred across and set a third of the way down, with integer division truncating
// toward zero. For example, 1920x1080 and 400x300 give x = (1920 - 400) / 2 = 760 and y = (1080 -
// 300) / 3 = 260. A screen starting at x 1920 adds that offset, giving 2400.
TEST(FolderChooser, Placement) {
    const struct {
        QRect screen;
        QSize window;
        QPoint expected;
    } cases[] = {
        {{0, 0, 1920, 1080}, {400, 300}, {760, 260}},
        {{0, 0, 1024, 768}, {401, 302}, {311, 155}},      // odd sizes truncate
        {{1920, 0, 1280, 1024}, {320, 424}, {2400, 200}}, // second screen
        {{0, 0, 800, 600}, {1001, 605}, {-100, -1}},      // larger than the screen: toward zero
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height());
        EXPECT_EQ(ui::FolderChooserPosition(c.screen, c.window), c.expected);
    }
}

TEST(FolderChooser, BrowseForFolderInAndOut) {
    testsupport::ExpectTheTestCodePage();
    // 65001 is the UTF-8 code page; any other code page may lack letters such as the Cyrillic ones
    // in the last case.
    const bool ansi = RecordCodePage() != 65001;
    const struct {
        const char* name;
        std::string folder;
        bool choose;
        QString answer;
        bool result;
        std::string after;
    } cases[] = {
        {"longer old text replaced exactly", "/home/user/projects/very/long/path", true, "/tmp",
         true, "/tmp"},
        {"empty folder", "", true, "/srv/x", true, "/srv/x"},
        {"cancel leaves it", "/home/user/projects", false, "", false, "/home/user/projects"},
        {"accented names survive", testsupport::RecordText("/data/Ölbild"), true, "/data/Größe/ñ",
         true, testsupport::RecordText("/data/Größe/ñ")},
        // Refused on Windows, where the records' code page lacks the letter; taken elsewhere.
        {"a name outside the code page", "/data", true, "/data/Отчёт", !ansi,
         ansi ? "/data" : "/data/Отчёт"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::ScriptedModalInteraction scripted;
        ui::ScopedModal installed(scripted);
        if (c.choose)
            scripted.QueueFolder(c.answer);
        else
            scripted.QueueFolderCancel();
        std::string folder = c.folder;

        EXPECT_EQ(BrowseForFolder(folder, "Choose Folder:"), c.result);
        EXPECT_EQ(folder, c.after);
        ASSERT_EQ(scripted.Folders().size(), 1u);
        EXPECT_EQ(scripted.Folders()[0].prompt, QStringLiteral("Choose Folder:"));
        EXPECT_EQ(scripted.Folders()[0].folder, ui::QStringFromBytes(c.folder));
        // A folder that is chosen but refused gives exactly one error and leaves the folder
        // unchanged; a cancel gives none.
        EXPECT_EQ(scripted.Errors().size(), c.choose && !c.result ? 1u : 0u);
    }
}
