/*
 * Tests the Qt side of modal interaction without running any modal loop. DrivenQtModal overrides
 * ShowModal so that each real dialog is shown, inspected and answered by a test function, and
 * Finish turns the dialog's outcome into the runtime's modal result. The cases cover converting
 * pipe-separated filter strings into Qt name filters, the open dialog's filter index and starting
 * folder, the error box, the folder chooser, finding and showing help topics, and starting
 * programs.
 */
#include "FolderChooser.h"
#include "HelpWindow.h"
#include "QtModalInteraction.h"
#include "QtPrinters.h"
#include "TextBytes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The Qt seam with its modal loop replaced: the dialog is shown and driven by a function,
// so the real dialogs are built, checked and answered without a modal loop.
class DrivenQtModal : public ui::QtModalInteraction {
public:
    // Each test sets drive to answer its dialog; when it is unset, ShowModal rejects the dialog
    // and returns mrCancel, as if the user had cancelled.
    std::function<int(QDialog&)> drive;
    // Counts the calls to ShowModal, so a test can check that exactly one dialog appeared.
    int shown = 0;

    // Shows the dialog without a modal loop so its widgets are live, lets drive answer it, then
    // hides it; whatever drive returns becomes the modal result.
    int ShowModal(QDialog& dialog) override {
        ++shown;
        dialog.show();
        // The comma expression rejects the dialog first and only then yields mrCancel.
        const int result = drive ? drive(dialog) : (dialog.reject(), int(ui::mrCancel));
        dialog.hide();
        return result;
    }
};

// Maps an accepted dialog to mrOk and anything else to mrCancel, matching the two outcomes the
// drivers produce.
int Finish(QDialog& dialog) {
    return dialog.result() == QDialog::Accepted ? ui::mrOk : ui::mrCancel;
}

// Receives the URLs QDesktopServices would hand to the desktop.
const QString Filter = QStringLiteral(
    "Delphi file (*.pas;*.bpg;*.dpr;*.dpk)|*.pas;*.bpg;*.dpr;*.dpk|Delphi project "
    "(*.bpg;*.dpr)|*.bpg;*.dpr|Delphi package (*.dpk)|*.dpk|Delphi unit (*.pas)|*.pas|Any file "
    "(*.*)|*.*");

} // namespace

// Each label|masks pair becomes "label (masks)", with the semicolons replaced by spaces; for
// example "Units|*.pas" gives "Units (*.pas)". A mask of "*.*" becomes "*", as does an empty mask.
// Blanks and empty masks are dropped, and a trailing label with no mask is left out.
TEST(QtModal, FilterConversion) {
    const struct {
        QString filter;
        QStringList expected;
    } cases[] = {
        {"", {}},
        {"Units|*.pas", {"Units (*.pas)"}},
        {"Delphi file (*.pas;*.dpr)|*.pas;*.dpr|Any file (*.*)|*.*",
         {"Delphi file (*.pas;*.dpr) (*.pas *.dpr)", "Any file (*.*) (*)"}},
        {"Spaced| *.a ; *.b ;", {"Spaced (*.a *.b)"}},
        {"No mask||Next|*.n", {"No mask (*)", "Next (*.n)"}},
        {"Pair|*.p|Dangling", {"Pair (*.p)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        EXPECT_EQ(ui::ToNameFilters(c.filter), c.expected);
    }
}

// The 1-based filterIndex picks the filter selected when the dialog opens, with 0 or an index past
// the end falling back to the first. Whatever filter is selected at closing is written back, on
// cancel as well as on acceptance.
TEST(QtModal, OpenFileSelectsAndWritesBackTheFilterIndex) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString unit = dir.filePath(QStringLiteral("Main.pas"));
    QFile(unit).open(QIODevice::WriteOnly);
    // The user's choice is made with the converted filters, while the dialog reports its selection
    // under the runtime's labels listed below.
    const QStringList filters = ui::ToNameFilters(Filter);
    // What the user sees: the runtime's labels as they stand.
    const QStringList labels{"Delphi file (*.pas;*.bpg;*.dpr;*.dpk)",
                             "Delphi project (*.bpg;*.dpr)", "Delphi package (*.dpk)",
                             "Delphi unit (*.pas)", "Any file (*.*)"};

    const struct {
        const char* name;
        int indexIn;
        int shownIndex; // filter selected when the dialog opens
        int userIndex;  // 0: the user leaves the filter alone
        bool accept;
        // The filterIndex expected after closing. For example, "changed then cancelled" opens at
        // 1, the user picks 4 and cancels, and 4 comes back.
        int indexOut;
    } cases[] = {
        {"kept on cancel", 3, 3, 0, false, 3},
        {"changed then cancelled", 1, 1, 4, false, 4},
        {"changed then chosen", 2, 2, 5, true, 5},
        {"zero starts at the first", 0, 1, 0, false, 1},
        {"past the end starts at the first", 9, 1, 0, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrivenQtModal modal;
        modal.drive = [&](QDialog& dialog) {
            auto& files = dynamic_cast<QFileDialog&>(dialog);
            EXPECT_EQ(files.windowTitle(), QStringLiteral("Open"));
            // shownIndex is 1-based, so subtracting one gives its position in labels.
            EXPECT_EQ(files.selectedNameFilter(), labels.at(c.shownIndex - 1));
            if (c.userIndex > 0)
                files.selectNameFilter(filters.at(c.userIndex - 1));
            if (!c.accept) {
                files.reject();
            } else {
                // Selecting the existing Main.pas gives the dialog a file to accept.
                files.selectFile(unit);
                dialog.accept(); // QFileDialog's own accept, reached through QDialog
            }
            return Finish(dialog);
        };
        ui::OpenDialogState state;
        state.filter = Filter;
        state.filterIndex = c.indexIn;
        // files starts out non-empty so that a cancel can be seen to leave it untouched.
        state.files = QStringList{QStringLiteral("/before")};

        EXPECT_EQ(modal.OpenFile(nullptr, state), c.accept);
        EXPECT_EQ(state.filterIndex, c.indexOut);
        // The chosen file comes back in the platform's own spelling.
        const QString chosen = QDir::toNativeSeparators(unit);
        EXPECT_EQ(state.files, c.accept ? QStringList{chosen} : QStringList{"/before"});
        if (c.accept) {
            EXPECT_EQ(state.fileName, chosen);
        }
    }
}

TEST(QtModal, OpenFileStartsInTheProposedFilesFolder) {
    QTemporaryDir project;
    QTemporaryDir initial;
    // A record written on Windows holds "Caf\xe9" (Windows-1252); copied here, it is "Café".
    ASSERT_TRUE(project.isValid() && initial.isValid() && QDir(project.path()).mkpath("Café"));
    const struct {
        const char* name;
        QString fileName;
        QString folder;
    } cases[] = {
        {"proposed name with a folder", project.filePath("Unit1.pas"), project.path()},
        {"ANSI folder", ui::QStringFromBytes(project.path().toStdString() + "/Caf\xe9/a.pas"),
         project.filePath("Café")},
        {"folder missing: initial folder", "/no/such/folder/Unit1.pas", initial.path()},
        {"bare name: initial folder", "Unit1.pas", initial.path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrivenQtModal modal;
        QString shownFolder;
        modal.drive = [&](QDialog& dialog) {
            // The folder is captured while the dialog is still open, because the comparison runs
            // only after OpenFile returns.
            shownFolder = dynamic_cast<QFileDialog&>(dialog).directory().absolutePath();
            dialog.reject();
            return Finish(dialog);
        };
        ui::OpenDialogState state;
        state.fileName = c.fileName;
        state.initialDir = initial.path();
        // With no file name proposed, the dialog opens in the folder of fileName when that folder
        // exists, and in initialDir otherwise; the cancel leaves fileName as it was.
        EXPECT_FALSE(modal.OpenFile(nullptr, state));
        EXPECT_EQ(shownFolder, QDir(c.folder).absolutePath());
        EXPECT_EQ(state.fileName, c.fileName);
    }
}

TEST(QtModal, ErrorBoxIsACriticalBoxTitledErrorWithOneOkButton) {
    DrivenQtModal modal;
    // Not the program's name, which Qt would otherwise put in the title.
    QApplication::setApplicationDisplayName(QStringLiteral("Shell"));
    modal.drive = [](QDialog& dialog) {
        auto& box = dynamic_cast<QMessageBox&>(dialog);
        EXPECT_EQ(box.icon(), QMessageBox::Critical);
        EXPECT_EQ(box.text(), QStringLiteral("It broke."));
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Error"));
        EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
        box.button(QMessageBox::Ok)->click();
        return Finish(dialog);
    };
    // ErrorBox goes through ShowModal, so the driver sees the real QMessageBox and shown counts
    // it.
    modal.ErrorBox(nullptr, QStringLiteral("It broke."), 0);
    EXPECT_EQ(modal.shown, 1);
}

// The chooser opens at the given folder when it exists and at the home folder otherwise, with the
// prompt as its Look in label. Choosing writes the chosen folder back in native form, cancelling
// leaves the text as it was given, and afterwards the owner is active again.
TEST(QtModal, FolderChooserPreselectsPlacesAndAnswers) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid() && QDir(root.path()).mkpath("start/sub") &&
                QDir(root.path()).mkpath("Café"));
    const QString start = QDir(root.path()).filePath("start");
    const QString sub = QDir(start).filePath("sub");
    // A folder that does not exist and is longer than sub, so choosing sub must replace the whole
    // text rather than only its beginning.
    const QString longer = QDir(root.path()).filePath("start/sub/deeper/and/longer/than/sub");

    const struct {
        const char* name;
        QString folder;
        QString shown; // folder the chooser opens at
        bool choose;
        QString after;
    } cases[] = {
        // A chosen folder comes back in the platform's own spelling.
        {"existing folder, choose sub", start, start, true, QDir::toNativeSeparators(sub)},
        {"ANSI bytes, as a record from Windows holds them",
         ui::QStringFromBytes(root.path().toStdString() + "/Caf\xe9"),
         QDir(root.path()).filePath("Café"), false,
         ui::QStringFromBytes(root.path().toStdString() + "/Caf\xe9")},
        {"longer old text replaced", longer, QDir::homePath(), true, QDir::toNativeSeparators(sub)},
        {"empty: no preselection", "", QDir::homePath(), false, ""},
        {"cancel leaves the folder", start, start, false, start},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrivenQtModal modal;
        modal.drive = [&](QDialog& dialog) {
            auto& chooser = dynamic_cast<QFileDialog&>(dialog);
            EXPECT_EQ(chooser.directory().absolutePath(), QDir(c.shown).absolutePath());
            EXPECT_EQ(chooser.labelText(QFileDialog::LookIn), QStringLiteral("Choose Folder:"));
            // Under a real modal loop the chooser would be the active modal window, so this is
            // checked here too, along with its taking activation.
            EXPECT_EQ(QApplication::activeModalWidget(), &chooser);
            chooser.activateWindow();
            QApplication::processEvents();
            EXPECT_EQ(QApplication::activeWindow(), &chooser);
            EXPECT_EQ(chooser.fileMode(), QFileDialog::Directory);
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            // The expected position is computed from the primary screen and the frame size, so it
            // includes the window's frame.
            EXPECT_EQ(chooser.pos(),
                      ui::FolderChooserPosition(screen, chooser.frameGeometry().size()));
            if (!c.choose) {
                chooser.reject();
            } else {
                // The user goes into sub and presses Choose.
                chooser.setDirectory(sub);
                // Events are processed so the change of folder is handled before the dialog is
                // accepted.
                QApplication::processEvents();
                dialog.accept();
            }
            return Finish(dialog);
        };
        // An owner window is made active first, so the test can check that activation returns to
        // it once the chooser closes.
        QWidget owner;
        owner.show();
        owner.activateWindow();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), &owner);

        QString folder = c.folder;
        EXPECT_EQ(modal.BrowseFolder(folder, QStringLiteral("Choose Folder:")), c.choose);
        EXPECT_EQ(folder, c.after);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), &owner);
    }
}

// Help folders with topics of their own: the first holds other/5.html, the second that too
// and morvith/70.html and 130.html.
struct HelpFolders {
    // Creates empty topic files; HelpTopicPath only needs them to exist.
    HelpFolders() {
        for (const QString& file :
             {QStringLiteral("first/other/5.html"), QStringLiteral("second/other/5.html"),
              QStringLiteral("second/morvith/70.html"),
              QStringLiteral("second/morvith/130.html")}) {
            QDir(dir.path()).mkpath(QFileInfo(file).path());
            QFile(dir.filePath(file)).open(QIODevice::WriteOnly);
        }
    }
    // The folders in search order, with first ahead of second, so other/5.html, which both of them
    // hold, is found in first.
    QStringList List() const { return {dir.filePath("first"), dir.filePath("second")}; }
    QTemporaryDir dir;
};

// The help file's name, without its folder (even a backslash one) or its extension, is lowercased
// and searched as a subfolder for <context>.html. For example, "C:\Help\Morvith.hlp" with 70
// yields second/morvith/70.html. An unknown context, a context of 0, an unknown help file and an
// empty name all give an empty path.
TEST(QtModal, HelpTopicResolution) {
    const HelpFolders folders;
    const struct {
        QString helpFile;
        int context;
        QString endsWith; // empty: no topic
    } cases[] = {
        {"Morvith.hlp", 70, "second/morvith/70.html"},
        {"MORVITH.HLP", 130, "second/morvith/130.html"},
        {"C:\\Help\\Morvith.hlp", 70, "second/morvith/70.html"},
        {"Other.hlp", 5, "first/other/5.html"},
        {"Morvith.hlp", 71, ""},
        {"Morvith.hlp", 0, ""},
        {"Missing.hlp", 70, ""},
        {"", 70, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.helpFile.toStdString() + " " + std::to_string(c.context));
        const QString topic = ui::HelpTopicPath(c.helpFile, c.context, folders.List());
        if (c.endsWith.isEmpty()) {
            EXPECT_TRUE(topic.isEmpty()) << topic.toStdString();
        } else {
            EXPECT_TRUE(topic.endsWith(c.endsWith)) << topic.toStdString();
            EXPECT_TRUE(QFileInfo(topic).isFile());
        }
    }
    // With no folders to search, even a topic that exists in the test's folders is not found.
    EXPECT_TRUE(ui::HelpTopicPath("Other.hlp", 5, {}).isEmpty());
}

// ShowHelp looks the topic up in the folders given to SetHelpFolders and shows it in a help window
// owned by the active dialog. A missing topic is reported in a message box shown through
// ShowModal, and the driver collects that box's text.
TEST(QtModal, ShowHelpShowsTheTopicInAHelpWindowOrReportsItMissing) {
    const HelpFolders folders;
    DrivenQtModal modal;
    modal.SetHelpFolders(folders.List());
    QStringList errors;
    modal.drive = [&](QDialog& dialog) {
        errors << dynamic_cast<QMessageBox&>(dialog).text();
        dialog.reject();
        return Finish(dialog);
    };
    // The dialog that asks, active as in its modal loop: the help window is its own.
    QDialog asking;
    asking.show();
    asking.activateWindow();
    // The help window is parented to the active window, so the asking dialog must really be active
    // before ShowHelp is called.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&asking));
    modal.ShowHelp(QStringLiteral("Morvith.hlp"), 130);
    ui::THelpWindow* shown = ui::ShownHelpWindow(&asking);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->parentWidget(), &asking);
    EXPECT_TRUE(shown->Browser()->source().toLocalFile().endsWith("second/morvith/130.html"));
    EXPECT_TRUE(errors.isEmpty());

    modal.ShowHelp(QStringLiteral("Morvith.hlp"), 999);
    // The message names the context number and the help file in quotes.
    EXPECT_EQ(errors, QStringList{"Help topic 999 of \"Morvith.hlp\" was not found."});
}

// StartProgram returns whether the program could be launched, whether it is given by full path or
// by bare name. The --gtest_list_tests argument makes this test program list its tests and exit at
// once.
TEST(QtModal, StartProgramReportsWhetherItStarted) {
    // This test program itself, listing its tests, is a program that starts and ends at once.
    const QString self = QCoreApplication::applicationFilePath();
    const QString name = QFileInfo(self).fileName();
    const QByteArray path = qgetenv("PATH");
    // PATH is narrowed to this program's folder so that the bare name resolves to it; the old
    // value is restored at the end.
    qputenv("PATH", QDir::toNativeSeparators(QFileInfo(self).absolutePath()).toLocal8Bit());
    ui::QtModalInteraction modal;
    const struct {
        QString program;
        bool starts;
    } cases[] = {
        {self, true},
        {name, true}, // by name alone, found as the platform's shell finds it
        {QStringLiteral("no-such-program-here"), false},
        {QDir::temp().filePath(QStringLiteral("no/such/program")), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modal.StartProgram(c.program, {QStringLiteral("--gtest_list_tests")}), c.starts)
            << c.program.toStdString();
    qputenv("PATH", path);
}
