// The Add To Favorites dialog and the add request it makes, driven through the scripted seam.
#include "AddToFav.h"
#include "AccentedNames.h"
#include "AddToFavoritesWnd.h"
#include "Exception.h"
#include "FormDump.h"
#include "Paths.h"
#include "QtPrinters.h"
#include "ScriptedModal.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using ui::ScriptedModalInteraction;

// The tables below name only what each case does; GCC 12 warns about the members that
// designated initializers leave to their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// The dialog's messages are compared character for character with these texts, so their wording
// must stay exactly as written here.
const QString FolderError = QStringLiteral(
    "The requested folder isn't accessible. The folder may be located on an unavailable volume "
    "or protected with password");
const QString FileError = QStringLiteral("The requested file does not exists.");
const QString AliasError = QStringLiteral("Aliase must have a value.");
const QString SeparatorError =
    QStringLiteral("An alias or a path cannot contain the character \"|\".");

// The request as the lines it is written as.
std::vector<std::string> Lines(const std::optional<TAddRequest>& request) {
    // A missing request, whether cancelled or refused, compares as the single line "<null>", so
    // the tables can expect it like any other request.
    return request ? request->Lines().Lines() : std::vector<std::string>{"<null>"};
}

int AddDialogsAlive() {
    int count = 0;
    // A count of 0 after Run shows that the Add dialog was deleted.
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += dynamic_cast<TAddToFavoritesWnd*>(widget) != nullptr;
    return count;
}

// What the user does in the dialog, in this order: picks a mode, an entry of its list, types
// into its edit, types an alias, browses (the open dialog returns `chosen`, the folder chooser
// `folder`), and last clicks `then`. "~/" in a path stands for the test's folder.
struct Input {
    const char* mode = nullptr; // "rdoItem" or "rdoGroup"; nullptr keeps the mode shown
    int entry = -1;             // of cmbItem or cmbGroup; -1 keeps it
    // This is the text set into the edit of the checked mode; an empty string leaves the edit
    // untouched.
    std::string edit;
    // These are the files the open dialog returns; when empty, no open-dialog answer is queued.
    QStringList chosen;
    QString folder;
    std::optional<QString> alias; // replaces the alias box's text as typing would
    // A radio button clicked last, for instance to see whether clicking a mode again recomputes
    // the alias; nullptr clicks nothing.
    const char* then = nullptr;
};

class AddToFavTest : public ::testing::Test {
protected:
    void SetUp() override {
        // root ends with "/" so that relative names append directly, as the tables do.
        ASSERT_TRUE(dir.isValid());
        root = dir.path().toStdString() + "/";
        // The tree gives the folder searches something to tell apart: other extensions, an
        // upper-case extension (d.DPK), a name starting with a dot, and a subfolder.
        // RequestByModeAndKind shows that d.DPK is listed while notes.txt, .hidden.pas and
        // sub/x.pas are not.
        for (const char* name :
             {"Apps/Sample.dpr", "Apps/Suite.bpg", "Apps/Tools.dpk", "Src/Main.pas", "Src/Main.dfm",
              "Src/Other.dfm", "readme.txt", "Src/Lib/a.pas", "Mixed/b.pas", "Mixed/A.dpr",
              "Mixed/c.bpg", "Mixed/notes.txt", "Mixed/.hidden.pas", "Mixed/sub/x.pas",
              "Mixed/d.DPK"})
            MakeFile(name);
    }

    void MakeFile(const std::string& relative) {
        const QString path = QString::fromStdString(root + relative);
        // mkpath creates any missing folders on the way to the file.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // Runs AddToFavorites with the host's files; act works on the shown dialog and returns
    // its result (ClickOk for OK with the checks).
    std::optional<TAddRequest> Run(const THostFiles& host,
                                   std::function<int(TAddToFavoritesWnd&)> act) {
        // The first modal dialog that AddToFavorites shows consumes this answer; act runs while
        // the dialog is up, and its return value becomes the dialog's result.
        modal.QueueDialog(
            [act](QDialog& dialog) { return act(static_cast<TAddToFavoritesWnd&>(dialog)); });
        return AddToFavorites(host);
    }

    QString Path(const QString& path) const {
        // "~/Src/Main.pas" becomes root + "Src/Main.pas"; any other path is returned unchanged.
        return path.startsWith(QStringLiteral("~/")) ? QString::fromStdString(root) + path.mid(2)
                                                     : path;
    }

    void Fill(TAddToFavoritesWnd& wnd, const Input& in) {
        const auto click = [&wnd](const char* name) {
            if (name)
                wnd.findChild<QRadioButton*>(QString::fromLatin1(name))->click();
        };
        click(in.mode);
        // The mode is read after the click, so the entry, edit and browse steps below act on the
        // controls of whichever mode is now checked.
        const bool group = wnd.rdoGroup->isChecked();
        if (in.entry >= 0)
            Pick(group ? wnd.cmbGroup : wnd.cmbItem, in.entry);
        if (!in.edit.empty())
            (group ? wnd.edtGroup : wnd.edtItem)->setText(Path(QString::fromStdString(in.edit)));
        if (in.alias) {
            // Select-all and Delete empty the box by keystrokes, so the dialog treats even an
            // empty new alias as typed by the user.
            wnd.edtAlias->selectAll();
            QTest::keyClick(wnd.edtAlias, Qt::Key_Delete);
            // keyClicks knows keys of ASCII only; other characters come as typed text.
            for (const QChar c : *in.alias) {
                // "Mine" goes as four key clicks; a character outside ASCII goes as a key event
                // that carries only its text.
                if (c.unicode() < 0x80)
                    QTest::keyClick(wnd.edtAlias, c.toLatin1());
                else
                    QTest::sendKeyEvent(QTest::Click, wnd.edtAlias, Qt::Key_unknown, QString(c),
                                        Qt::NoModifier);
            }
        }
        if (!in.chosen.isEmpty() || !in.folder.isEmpty()) {
            QStringList chosen;
            for (const QString& file : in.chosen)
                chosen << Path(file);
            // The answers are queued before the browse button is clicked, because the dialog the
            // button opens takes them from the queue at once.
            if (!chosen.isEmpty())
                modal.QueueOpenFile(chosen);
            if (!in.folder.isEmpty())
                modal.QueueFolder(Path(in.folder));
            (group ? wnd.btnGroup : wnd.btnItem)->click();
        }
        click(in.then);
    }

    static int ClickOk(TAddToFavoritesWnd& wnd) {
        wnd.btnOk->click();
        // After a refused check the dialog stays open and this is mrNone.
        return ScriptedModalInteraction::ResultOf(wnd);
    }
    static void Pick(QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt emits only for a user's pick, so
        // the signal is sent by hand for the dialog to react as to a user's choice.
        emit combo->activated(index);
    }

    QTemporaryDir dir;
    std::string root;
    ScriptedModalInteraction modal;
    // Declared after modal, so it is destroyed first and never outlives what it installs.
    ui::ScopedModal installed{modal};
};

TEST_F(AddToFavTest, FormControlsAtTheirBoundsInTabOrder) {
    TAddToFavoritesWnd wnd;
    EXPECT_EQ(wnd.windowTitle(), QStringLiteral("Add To Favorites"));
    EXPECT_EQ(wnd.size(), QSize(465, 246));
    EXPECT_EQ(wnd.minimumSize(), wnd.maximumSize());
    EXPECT_EQ(wnd.font().family(), QStringLiteral("Liberation Sans"));

    // Every control's place, parent and text (a list's items joined by '|').
    const std::string diff =
        CompareWithGolden(DumpForm(wnd), FORM_GOLDEN_DIR "/AddToFavoritesWnd.form.txt");
    EXPECT_TRUE(diff.empty()) << diff;
    for (QComboBox* combo : wnd.findChildren<QComboBox*>()) {
        SCOPED_TRACE(combo->objectName().toStdString());
        EXPECT_FALSE(combo->isEditable());
        // Every entry fits the closed box's text area in the forms' font.
        QStyleOptionComboBox option;
        // The option carries the combo's style state, and SC_ComboBoxEditField is the area in
        // which the closed box draws its text.
        option.initFrom(combo);
        const QRect area = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                          QStyle::SC_ComboBoxEditField, combo);
        for (int i = 0; i < combo->count(); ++i)
            EXPECT_LE(combo->fontMetrics().horizontalAdvance(combo->itemText(i)), area.width())
                << combo->itemText(i).toStdString();
    }

    // The speed buttons show the folder greyed while disabled.
    for (QToolButton* browse : {wnd.btnItem, wnd.btnGroup}) {
        // The icon is rendered in normal and in disabled mode; the disabled one must be all grey
        // and differ from the normal one.
        const QImage normal = browse->icon().pixmap(16, 16, QIcon::Normal).toImage();
        const QImage greyed = browse->icon().pixmap(16, 16, QIcon::Disabled).toImage();
        EXPECT_EQ(normal.size(), QSize(16, 16));
        EXPECT_NE(normal, greyed);
        EXPECT_TRUE(greyed.allGray());
        EXPECT_FALSE(normal.allGray());
    }

    EXPECT_TRUE(wnd.btnOk->isDefault());
    QWidget* expected[] = {wnd.rdoCurrentProject, wnd.rdoCurrentFile, wnd.rdoItem,  wnd.cmbItem,
                           wnd.edtItem,           wnd.btnItem,        wnd.rdoGroup, wnd.cmbGroup,
                           wnd.edtGroup,          wnd.btnGroup,       wnd.edtAlias, wnd.btnOk,
                           wnd.btnCancel,         wnd.btnHelp};
    // The next widget that Tab stops at (the chain also holds the boxes and labels).
    const auto nextTabStop = [](QWidget* w) {
        // Widgets in the focus chain without Tab focus, such as group boxes and labels, are
        // skipped; do-while makes sure the starting widget is never returned.
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    // Each widget's next Tab stop must be the following entry of expected.
    for (std::size_t i = 0; i + 1 < std::size(expected); ++i)
        EXPECT_EQ(nextTabStop(expected[i])->objectName(), expected[i + 1]->objectName()) << i;

    EXPECT_EQ(wnd.dlgOpenFile.title, QStringLiteral("Open"));
    // filterIndex 1 selects the first filter, the Delphi file types checked below.
    EXPECT_EQ(wnd.dlgOpenFile.filterIndex, 1);
    EXPECT_TRUE(wnd.dlgOpenFile.filter.startsWith(
        QStringLiteral("Delphi file (*.pas;*.bpg;*.dpr;*.dpk)|*.pas;*.bpg;*.dpr;*.dpk|")));
}

TEST_F(AddToFavTest, PreparationOffersWhatExists) {
    const std::string project = root + "Apps/Sample.dpr";
    // Each case gives the host's project and current file. The checked radio is the project when
    // one exists, otherwise the current file, otherwise rdoItem. A form file stands for its unit
    // only when the unit exists, a missing project shows as none, and a current file that is the
    // project itself is not offered again.
    const struct {
        const char* name;
        THostFiles host;
        QString projectCaption, fileCaption;
        bool projectEnabled, fileEnabled;
        const char* checked;
        QString alias;
    } cases[] = {
        {"nothing open",
         {"", ""},
         "Current &Project: <None>.",
         "Current &File: <None>.",
         false,
         false,
         "rdoItem",
         ""},
        {"project and unit",
         {project, root + "Src/Main.pas"},
         QString::fromStdString("Current &Project: " + project + "."),
         QString::fromStdString("Current &File: " + root + "Src/Main.pas."),
         true,
         true,
         "rdoCurrentProject",
         "Sample.dpr"},
        {"form file stands for its unit",
         {"", root + "Src/Main.dfm"},
         "Current &Project: <None>.",
         QString::fromStdString("Current &File: " + root + "Src/Main.pas."),
         false,
         true,
         "rdoCurrentFile",
         "Main.pas"},
        {"form file without its unit",
         {"", root + "Src/Other.dfm"},
         "Current &Project: <None>.",
         "Current &File: <None>.",
         false,
         false,
         "rdoItem",
         ""},
        {"the project in the editor",
         {project, project},
         QString::fromStdString("Current &Project: " + project + "."),
         "Current &File: <None>.",
         true,
         false,
         "rdoCurrentProject",
         "Sample.dpr"},
        {"missing project",
         {root + "Apps/Gone.dpr", root + "readme.txt"},
         "Current &Project: <None>.",
         QString::fromStdString("Current &File: " + root + "readme.txt."),
         false,
         true,
         "rdoCurrentFile",
         "readme.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run(c.host, [&c](TAddToFavoritesWnd& wnd) {
            EXPECT_EQ(wnd.rdoCurrentProject->text(), c.projectCaption);
            EXPECT_EQ(wnd.rdoCurrentFile->text(), c.fileCaption);
            EXPECT_EQ(wnd.rdoCurrentProject->isEnabled(), c.projectEnabled);
            EXPECT_EQ(wnd.rdoCurrentFile->isEnabled(), c.fileEnabled);
            auto* checked = wnd.findChild<QRadioButton*>(QString::fromLatin1(c.checked));
            EXPECT_TRUE(checked->isChecked());
            const bool item = checked == wnd.rdoItem;
            // The item controls are enabled only when rdoItem is checked. The group controls are
            // disabled in every case, since no case starts in group mode.
            for (QWidget* w :
                 std::initializer_list<QWidget*>{wnd.cmbItem, wnd.edtItem, wnd.btnItem})
                EXPECT_EQ(w->isEnabled(), item);
            for (QWidget* w :
                 std::initializer_list<QWidget*>{wnd.cmbGroup, wnd.edtGroup, wnd.btnGroup})
                EXPECT_FALSE(w->isEnabled());
            // The starting kinds are "File" for an item and entry 1 for a group.
            EXPECT_EQ(wnd.cmbItem->currentText(), QStringLiteral("File"));
            EXPECT_EQ(wnd.cmbGroup->currentIndex(), 1);
            // Set by the program: the group's edit stays editable and empty.
            EXPECT_FALSE(wnd.edtGroup->isReadOnly());
            EXPECT_EQ(wnd.edtAlias->text(), c.alias);
            EXPECT_FALSE(wnd.edtAlias->isModified());
            // Cancelling closes the dialog, so each case returns from AddToFavorites before the
            // next one starts.
            return int(ui::mrCancel);
        });
    }
}

TEST_F(AddToFavTest, AliasFollowsTheChoiceUntilTheUserTypesOne) {
    // The alias is taken from the last part of the path. "C:\Work\" as a folder item loses one
    // trailing separator and becomes "Work"; as a group folder it keeps the separator, so the part
    // after it is empty. Selected files give the name of the first file's folder, which is empty
    // at the root.
    const struct {
        const char* name;
        Input input;
        QString alias;
    } cases[] = {
        {"folder item drops one trailing separator",
         {.mode = "rdoItem", .entry = 1, .edit = "C:\\Work\\", .then = "rdoItem"},
         "Work"},
        {"file item keeps its name",
         {.mode = "rdoItem", .entry = 0, .edit = "C:\\Src\\Unit1.pas", .then = "rdoItem"},
         "Unit1.pas"},
        {"folder group drops nothing",
         {.mode = "rdoGroup", .entry = 1, .edit = "C:\\Work\\", .then = "rdoGroup"},
         ""},
        {"selected files: the first file's folder",
         {.mode = "rdoGroup", .entry = 0, .chosen = {"~/Src/Lib/a.pas", "~/Src/Main.pas"}},
         "Lib"},
        {"selected files at the root", {.mode = "rdoGroup", .entry = 0, .chosen = {"/a.pas"}}, ""},
        {"browsed folder item", {.mode = "rdoItem", .entry = 1, .folder = "~/Mixed"}, "Mixed"},
        {"typed alias survives modes and browsing",
         {.mode = "rdoItem",
          .chosen = {"~/readme.txt"},
          .alias = "Mine",
          .then = "rdoCurrentProject"},
         "Mine"},
        {"an emptied alias stays empty", {.mode = "rdoItem", .alias = "", .then = "rdoGroup"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The host has a project, so the dialog starts with "Sample.dpr" as alias; each case
        // changes it by the steps in its input.
        Run({root + "Apps/Sample.dpr", ""}, [&](TAddToFavoritesWnd& wnd) {
            Fill(wnd, c.input);
            EXPECT_EQ(wnd.edtAlias->text(), c.alias);
            return int(ui::mrCancel);
        });
    }
}

TEST_F(AddToFavTest, GroupFolderComesBackAfterSelectedFiles) {
    Run({}, [this](TAddToFavoritesWnd& wnd) {
        wnd.rdoGroup->click();
        QTest::keyClicks(wnd.edtGroup, QStringLiteral("/some/folder"));
        // Picking Selected Files (entry 0) makes the edit read-only and hides the folder typed
        // before.
        Pick(wnd.cmbGroup, 0);
        EXPECT_TRUE(wnd.edtGroup->isReadOnly());
        EXPECT_EQ(wnd.edtGroup->text(), QString());
        modal.QueueOpenFile({QStringLiteral("/x/b.pas"), QStringLiteral("/y/a.pas")});
        wnd.btnGroup->click();
        // The chosen files show as quoted names, each followed by a space, in the order the open
        // dialog returned them.
        EXPECT_EQ(wnd.edtGroup->text(), QStringLiteral("\"b.pas\" \"a.pas\" "));
        Pick(wnd.cmbGroup, 0); // picked again: the names are no folder
        // Keys on the closed box are the user's picks too.
        wnd.cmbGroup->setFocus();
        // Down moves from entry 0 to entry 1, a folder kind, which brings back the folder typed
        // earlier.
        QTest::keyClick(wnd.cmbGroup, Qt::Key_Down);
        EXPECT_EQ(wnd.cmbGroup->currentIndex(), 1);
        EXPECT_FALSE(wnd.edtGroup->isReadOnly());
        EXPECT_EQ(wnd.edtGroup->text(), QStringLiteral("/some/folder"));
        // Moving from one folder kind to another keeps the folder text.
        Pick(wnd.cmbGroup, 4);
        EXPECT_EQ(wnd.edtGroup->text(), QStringLiteral("/some/folder"));
        QTest::keyClick(wnd.cmbGroup, Qt::Key_Up);
        QTest::keyClick(wnd.cmbGroup, Qt::Key_Up);
        QTest::keyClick(wnd.cmbGroup, Qt::Key_Up);
        QTest::keyClick(wnd.cmbGroup, Qt::Key_Up);
        // Four Ups go from entry 4 back to entry 0, and the selected names come back.
        EXPECT_EQ(wnd.cmbGroup->currentIndex(), 0);
        EXPECT_EQ(wnd.edtGroup->text(), QStringLiteral("\"b.pas\" \"a.pas\" "));
        return int(ui::mrCancel);
    });
}

TEST_F(AddToFavTest, OkChecksTheInputOneMessageAtATime) {
    // In each case exactly one check fails; the table gives its message and the control that must
    // get the focus. A blank alias counts as empty, even though an alias is otherwise kept as
    // typed, spaces included.
    const struct {
        const char* name;
        Input input;
        QString message;
        const char* focus;
    } cases[] = {
        {"missing file item", {.mode = "rdoItem", .edit = "~/gone.pas"}, FileError, "edtItem"},
        {"a folder named as file item",
         {.mode = "rdoItem", .edit = "~/Mixed"},
         FileError,
         "edtItem"},
        {"missing folder item",
         {.mode = "rdoItem", .entry = 1, .edit = "~/gone"},
         FolderError,
         "edtItem"},
        {"no selected files",
         {.mode = "rdoGroup", .entry = 0},
         "File(s) must be selected.",
         "edtGroup"},
        {"missing group folder",
         {.mode = "rdoGroup", .edit = "/no/such/folder"},
         FolderError,
         "edtGroup"},
        {"group folder with a trailing separator has no alias",
         {.mode = "rdoGroup", .edit = "~/Mixed/", .then = "rdoGroup"},
         AliasError,
         "edtAlias"},
        {"blank alias", {.alias = " \t "}, AliasError, "edtAlias"},
        {"separator in the alias", {.alias = "a|b"}, SeparatorError, "edtAlias"},
        {"separator in a chosen file",
         {.mode = "rdoGroup", .entry = 0, .chosen = {"~/readme.txt", "/x/a|b.pas"}},
         SeparatorError,
         "edtGroup"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Errors pile up on the shared modal across cases, so counts are compared with the size
        // before each case.
        const std::size_t before = modal.Errors().size();
        const auto request = Run({root + "Apps/Sample.dpr", ""}, [&](TAddToFavoritesWnd& wnd) {
            Fill(wnd, c.input);
            EXPECT_EQ(ClickOk(wnd), ui::mrNone);
            EXPECT_TRUE(wnd.isVisible());
            // A refused OK moves the focus to the control at fault.
            EXPECT_EQ(wnd.focusWidget() ? wnd.focusWidget()->objectName() : QString(),
                      QString::fromLatin1(c.focus));
            EXPECT_EQ(modal.Errors().size(), before + 1);
            // Cancel leaves without a check.
            wnd.btnCancel->click();
            return ScriptedModalInteraction::ResultOf(wnd);
        });
        // A refused OK followed by Cancel yields no request.
        EXPECT_FALSE(request.has_value());
        ASSERT_EQ(modal.Errors().size(), before + 1);
        EXPECT_EQ(modal.Errors().back().text, c.message);
        EXPECT_EQ(modal.Errors().back().helpContext, 0);
    }
}

TEST_F(AddToFavTest, RequestByModeAndKind) {
    // A folder item is stored as held, so "~/Mixed//" gives mixed + "/". The files of a group are
    // joined with the native separator after the folder, whose trailing separators collapse into
    // that one.
    const std::string mixed = root + "Mixed/";
    // A folder's files are named with the platform's separator after the folder.
    const std::string inMixed = root + "Mixed" + NativeSeparator();
    const struct {
        const char* name;
        THostFiles host;
        Input input;
        // The first line is the kind: 0 project group, 1 package, 2 current file's unit, 3 other
        // file, 4 folder, 5 group. Then comes the alias, and then the group's paths, in name
        // order.
        std::vector<std::string> request;
    } cases[] = {
        {"project group",
         {root + "Apps/Suite.bpg", ""},
         {},
         {"0", "Suite.bpg", root + "Apps/Suite.bpg"}},
        {"package project",
         {root + "Apps/Tools.dpk", ""},
         {},
         {"1", "Tools.dpk", root + "Apps/Tools.dpk"}},
        {"current form's unit",
         {"", root + "Src/Main.dfm"},
         {},
         {"2", "Main.pas", root + "Src/Main.pas"}},
        {"other file, alias as typed",
         {},
         {.mode = "rdoItem", .edit = "~/readme.txt", .alias = "  Read me "},
         {"3", "  Read me ", root + "readme.txt"}},
        {"folder as held",
         {},
         {.mode = "rdoItem", .entry = 1, .edit = "~/Mixed//", .alias = "M"},
         {"4", "M", mixed + "/"}},
        {"all files of a folder, its separators made one",
         {},
         {.mode = "rdoGroup", .edit = "~/Mixed//", .alias = "All"},
         {"5", "All", inMixed + "A.dpr", inMixed + "b.pas", inMixed + "c.bpg", inMixed + "d.DPK"}},
        {"projects of a folder",
         {},
         {.mode = "rdoGroup", .entry = 2, .edit = "~/Mixed", .alias = "P"},
         {"5", "P", inMixed + "A.dpr", inMixed + "c.bpg"}},
        {"libraries of a folder",
         {},
         {.mode = "rdoGroup", .entry = 3, .edit = "~/Src", .alias = "L"},
         {"5", "L"}},
        {"selected files sorted",
         {},
         {.mode = "rdoGroup", .entry = 0, .chosen = {"~/Src/Main.pas", "~/Src/Lib/a.pas"}},
         {"5", "Src", root + "Src/Lib/a.pas", root + "Src/Main.pas"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto request = Run(c.host, [&](TAddToFavoritesWnd& wnd) {
            Fill(wnd, c.input);
            return ClickOk(wnd);
        });
        EXPECT_EQ(Lines(request), c.request);
        // The dialog must be gone after each OK.
        EXPECT_EQ(AddDialogsAlive(), 0);
    }
    // No case may have triggered a check message.
    EXPECT_TRUE(modal.Errors().empty()) << modal.ErrorTexts().join(u'\n').toStdString();
}

TEST_F(AddToFavTest, FolderSearchEdges) {
    TStringList files;
    // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the Exception
    // type.
    EXPECT_THROW(
        {
            try {
                GetFolderFiles("", 0, files);
            } catch (const Exception& e) {
                EXPECT_STREQ(e.what(), "Path is not assigned");
                throw;
            }
        },
        Exception);
    // Separators only: the root is searched, with one separator in front of each name.
    files.Add("stale");
    GetFolderFiles("//", 3, files);
    for (const std::string& file : files) {
        // A result of 0 means the only '/' is the leading one: "/bin" passes, "//bin" and "/a/b"
        // fail.
        EXPECT_EQ(file.rfind('/'), 0u) << file;
        EXPECT_NE(file, "stale");
    }
    // Kind 9 matches nothing in Mixed, and the list is emptied once more.
    GetFolderFiles(root + "Mixed", 9, files);
    EXPECT_TRUE(files.Empty());

    TStringList names({"b", "B", "a", "A", "c"});
    // Names that differ only in case end up next to each other in letter order: b, B, a, A, c
    // gives a, A, b, B, c.
    SortFileNames(names);
    EXPECT_EQ(names.Lines(), (std::vector<std::string>{"a", "A", "b", "B", "c"}));
}

TEST_F(AddToFavTest, KeyboardAlone) {
    const auto request =
        Run({root + "Apps/Sample.dpr", root + "readme.txt"}, [this](TAddToFavoritesWnd& wnd) {
            // Mnemonics only work in the active window.
            wnd.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&wnd));
            const auto focused = [&wnd] {
                return wnd.focusWidget() ? wnd.focusWidget()->objectName() : QString();
            };
            const struct {
                Qt::Key key;
                const char* checked; // radio checked by the key, or nullptr
                const char* focus;
            } keys[] = {
                {Qt::Key_F, "rdoCurrentFile", "rdoCurrentFile"},
                {Qt::Key_G, "rdoGroup", "rdoGroup"},
                {Qt::Key_I, "rdoItem", "rdoItem"},
                {Qt::Key_S, nullptr, "edtAlias"},
                {Qt::Key_A, nullptr, "rdoItem"}, // into the box, on its checked button
                {Qt::Key_P, "rdoCurrentProject", "rdoCurrentProject"},
            };
            for (const auto& k : keys) {
                SCOPED_TRACE(k.focus);
                // Alt+S moves the focus to the alias edit, and Alt+A moves it into the Add box,
                // onto its checked radio button.
                QTest::keyClick(&wnd, k.key, Qt::AltModifier);
                // A mnemonic clicks its button the way a mouse click shows, a moment later.
                if (k.checked) {
                    auto* radio = wnd.findChild<QRadioButton*>(QString::fromLatin1(k.checked));
                    // qWaitFor keeps processing events until the radio button is checked or the
                    // wait times out.
                    EXPECT_TRUE(QTest::qWaitFor([radio] { return radio->isChecked(); }));
                }
                EXPECT_EQ(focused(), QString::fromLatin1(k.focus));
            }
            // The last mode picked was the current project again, so the alias still follows the
            // project.
            EXPECT_EQ(wnd.edtAlias->text(), QStringLiteral("Sample.dpr"));
            QTest::keyClick(&wnd, Qt::Key_H, Qt::AltModifier);
            // The help request goes to the scripted modal; its file and context are checked after
            // the dialog closes.
            EXPECT_TRUE(QTest::qWaitFor([this] { return modal.HelpRequests().size() == 1; }));

            // Tab from the alias runs through the buttons and back into the Add box.
            wnd.edtAlias->setFocus();
            QStringList visited;
            // Four Tabs from the alias visit OK, Cancel and Help, then wrap to the first radio
            // button of the Add box.
            for (int i = 0; i < 4; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                visited << focused();
            }
            EXPECT_EQ(visited, (QStringList{"btnOk", "btnCancel", "btnHelp", "rdoCurrentProject"}));

            // Enter is OK, with its checks.
            wnd.edtAlias->setFocus();
            wnd.edtAlias->selectAll();
            QTest::keyClicks(wnd.edtAlias, QStringLiteral("Sample"));
            // Return in the edit presses the default OK button; its checks pass, so the result is
            // the project request with the typed alias.
            QTest::keyClick(wnd.edtAlias, Qt::Key_Return);
            return ScriptedModalInteraction::ResultOf(wnd);
        });
    EXPECT_EQ(Lines(request),
              (std::vector<std::string>{"0", "Sample", root + "Apps/Sample.dpr"}));
    ASSERT_EQ(modal.HelpRequests().size(), 1u);
    EXPECT_EQ(modal.HelpRequests()[0].helpFile, QStringLiteral("Morvith.hlp"));
    // The help request must name the dialog's help file, with context 70.
    EXPECT_EQ(modal.HelpRequests()[0].context, 70);

    // Escape cancels without a check, even with input that would fail one.
    const auto cancelled = Run({}, [](TAddToFavoritesWnd& wnd) {
        // A path to a missing file would fail OK's check, but Escape cancels without running it,
        // so no error is recorded.
        wnd.edtItem->setText(QStringLiteral("/no/such/file"));
        QTest::keyClick(wnd.edtItem, Qt::Key_Escape);
        return ScriptedModalInteraction::ResultOf(wnd);
    });
    EXPECT_FALSE(cancelled.has_value());
    EXPECT_EQ(modal.Errors().size(), 0u);
}

TEST_F(AddToFavTest, AGroupOfChosenFilesFromTheKeyboard) {
    // Open-dialog answers are used in queue order: the first press is cancelled, and the second
    // returns two files.
    modal.QueueOpenFileCancel();
    modal.QueueOpenFile({Path("~/Src/Main.pas"), Path("~/readme.txt")});
    const auto request = Run({}, [this](TAddToFavoritesWnd& wnd) {
        wnd.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&wnd));
        QTest::keyClick(&wnd, Qt::Key_G, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&wnd] { return wnd.rdoGroup->isChecked(); }));
        // To the kind, up to "Selected Files", to the path field, to its browse button.
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Up, Qt::Key_Tab, Qt::Key_Tab})
            QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_EQ(QApplication::focusWidget(), wnd.btnGroup);
        QTest::keyClick(wnd.btnGroup, Qt::Key_Space);  // the open dialog, cancelled
        // Return on the focused browse button presses that button, not the default OK.
        QTest::keyClick(wnd.btnGroup, Qt::Key_Return); // again, two files chosen
        EXPECT_EQ(modal.OpenFiles().size(), 2u);
        EXPECT_TRUE(wnd.isVisible()) << "Enter on the browse button pressed OK too";
        QTest::keyClick(wnd.btnGroup, Qt::Key_Tab);
        // Tab leaves the browse button, and Return there accepts the dialog. The alias is "Src",
        // the folder of the first chosen file, and the paths come sorted.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        return ScriptedModalInteraction::ResultOf(wnd);
    });
    EXPECT_EQ(Lines(request),
              (std::vector<std::string>{"5", "Src", root + "readme.txt", root + "Src/Main.pas"}));
}

TEST_F(AddToFavTest, TheDialogIsFreedOnEveryPath) {
    // Both paths, a cancel and a throw, must leave no Add dialog behind.
    EXPECT_FALSE(Run({}, [](TAddToFavoritesWnd&) { return int(ui::mrCancel); }).has_value());
    EXPECT_EQ(AddDialogsAlive(), 0);
    EXPECT_THROW(Run({}, [](TAddToFavoritesWnd&) -> int { throw std::runtime_error("lost"); }),
                 std::runtime_error);
    EXPECT_EQ(AddDialogsAlive(), 0);
    // Both shows are recorded, the throwing one included.
    ASSERT_EQ(modal.Dialogs().size(), 2u);
    EXPECT_EQ(modal.Dialogs()[0].title, QStringLiteral("Add To Favorites"));
}

// Read through Qt's accessibility, as a screen reader hears them.
TEST_F(AddToFavTest, EveryControlHasANameOfItsOwn) {
    std::map<std::string, std::string> names;
    Run({}, [&names](TAddToFavoritesWnd& wnd) {
        // Only the direct children of the Add box are read, keyed by object name.
        for (QWidget* control :
             wnd.gbAdd->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            names[control->objectName().toStdString()] =
                QAccessible::queryAccessibleInterface(control)
                    ->text(QAccessible::Name)
                    .toStdString();
        return int(ui::mrCancel);
    });
    EXPECT_EQ(names["btnItem"], "Browse for the item");
    EXPECT_EQ(names["btnGroup"], "Browse for the group's files or folder");
    EXPECT_EQ(names["edtItem"], "Item");
    EXPECT_EQ(names["edtGroup"], "Group");
    std::set<std::string> distinct;
    // Each accessible name may appear only once; a duplicate is reported with its object's name.
    for (const auto& [object, name] : names)
        EXPECT_TRUE(distinct.insert(name).second) << object << " is called " << name;
}

} // namespace

// A name in another encoding than UTF-8 (an ANSI file name, say) reaches the request as the
// same bytes.
TEST_F(AddToFavTest, NamesKeepTheirBytes) {
    const std::string project = root + "Apps/Caf\xE9.dpr";
    // The file must exist, since a missing project is shown as none; its name is a byte string
    // that is passed through unchanged.
    std::ofstream(project) << "program Cafe;";
    const auto request = Run({project, ""}, [](TAddToFavoritesWnd& wnd) { return ClickOk(wnd); });
    EXPECT_EQ(Lines(request), (std::vector<std::string>{"0", "Caf\xE9.dpr", project}));
}

// Accented names typed or found in a folder reach the request in the records' code page (ANSI
// on Windows); there a name or alias with a character the code page lacks is left out of a
// folder search, or refused by name when typed.
TEST_F(AddToFavTest, AccentedNamesReachTheRequestInTheRecordsCodePage) {
    testsupport::ExpectTheTestCodePage();
    // When ansi is true, the cases expect the outcomes described above for a code page that lacks
    // some characters.
    const bool ansi = RecordCodePage() != 65001;
    const auto [folder, file] = testsupport::AccentedNames[0];
    // The folder gets two files: one with an accented name and one named with characters outside
    // the code page.
    testsupport::MakeNamedFile(dir.path().toStdU16String(), folder, file);
    testsupport::MakeNamedFile(dir.path().toStdU16String(), folder,
                               testsupport::OutsideTheCodePage);
    const std::string typed = root + folder + "/" + file;
    const std::string inFolder = testsupport::RecordText(root + folder) + NativeSeparator();
    std::vector<std::string> group{"5", testsupport::RecordText(folder),
                                   inFolder + testsupport::RecordText(file)};
    // The outside-named file is listed only when the records are not ANSI; otherwise the search
    // leaves it out.
    if (!ansi)
        group.push_back(inFolder + testsupport::OutsideTheCodePage);
    const QString cyrillic = QString::fromUtf8(testsupport::OutsideTheCodePage);
    const struct {
        Input input;
        std::vector<std::string> request; // unless refused
    } cases[] = {
        {{.mode = "rdoItem", .edit = typed, .alias = QString::fromUtf8(file)},
         {"2", testsupport::RecordText(file), testsupport::RecordText(typed)}},
        {{.mode = "rdoGroup", .edit = root + folder, .alias = QString::fromUtf8(folder)}, group},
        {{.mode = "rdoItem", .edit = typed, .alias = cyrillic},
         ansi ? std::vector<std::string>{"<null>"}
              : std::vector<std::string>{"2", testsupport::OutsideTheCodePage,
                                         testsupport::RecordText(typed)}},
    };
    for (const auto& c : cases) {
        const std::size_t before = modal.Errors().size();
        std::vector<std::string> lines = Lines(Run({}, [&](TAddToFavoritesWnd& wnd) {
            Fill(wnd, c.input);
            const int result = ClickOk(wnd);
            if (result == ui::mrNone)
                wnd.btnCancel->click();
            return ScriptedModalInteraction::ResultOf(wnd);
        }));
        // The paths after the kind and alias lines are sorted, so the folder listing order does
        // not matter; the min keeps the one-line "<null>" result in range.
        std::sort(lines.begin() + std::min<std::ptrdiff_t>(2, std::ssize(lines)), lines.end());
        EXPECT_EQ(lines, c.request);
        const bool refused = c.request[0] == "<null>";
        // The bool adds 1 to the count only when the request was refused.
        ASSERT_EQ(modal.Errors().size(), before + refused);
        // The refusal must name the character that does not fit, with its code point.
        EXPECT_TRUE(!refused ||
                    modal.Errors().back().text.contains(QStringLiteral("\"О\" (U+041E)")));
    }
}
