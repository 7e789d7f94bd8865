/*
 * Tests the About box: its form against a golden dump, whether the golden comparison reports each
 * kind of control change, closing by keyboard, the system information button's fallback through
 * candidate programs, and ShowAboutBox. Modal dialogs are answered by a ScriptedModalInteraction,
 * which takes queued answers and records the dialogs, errors and program starts. The tests that go
 * through the box's own code install it with ScopedModal. AboutBoxesAlive counts top-level
 * TAboutWnd widgets to show that a box has been deleted.
 */
#include "About.h"
#include "AboutWnd.h"
#include "Desktop.h"
#include "FormDump.h"
#include "QtPrinters.h"
#include "ScriptedModal.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>

using ui::ScriptedModalInteraction;

namespace {

QString FromView(std::string_view text) {
    // fromUtf8 gets an explicit size, so the view does not need a terminating null.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int AboutBoxesAlive() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += dynamic_cast<TAboutWnd*>(widget) != nullptr;
    return count;
}

} // namespace

TEST(About, FormControlsAndTexts) {
    TAboutWnd wnd;
    EXPECT_EQ(wnd.windowTitle(), QStringLiteral("About Pindrake Add-In ®"));
    EXPECT_EQ(wnd.size(), QSize(289, 318));
    // Equal minimum and maximum sizes mean the box cannot be resized.
    EXPECT_EQ(wnd.minimumSize(), wnd.maximumSize());

    // Every control's place, parent and text.
    const std::string diff = CompareWithGolden(DumpForm(wnd), FORM_GOLDEN_DIR "/AboutWnd.form.txt");
    EXPECT_TRUE(diff.empty()) << diff;
    // A single-line text must not be clipped by its fixed bounds.
    for (const QLabel* label : wnd.findChildren<QLabel*>()) {
        // Word-wrapped labels break their text over lines, so only single-line labels must fit
        // their text's pixel width into their own width.
        if (!label->wordWrap()) {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                << label->objectName().toStdString();
        }
    }

    EXPECT_TRUE(wnd.lblVersion->font().bold());
    EXPECT_FALSE(wnd.lblAppName->font().bold());
    EXPECT_FALSE(wnd.imgApp->pixmap().isNull());
    EXPECT_EQ(wnd.imgApp->pixmap().size(), QSize(74, 200));

    EXPECT_EQ(wnd.lblWarning->text(), FromView(SCopyrightInfo));
    EXPECT_TRUE(wnd.lblWarning->wordWrap());
    EXPECT_EQ(wnd.lblWarning->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(wnd.lblWarning->font().pixelSize(), 9);
    // heightForWidth gives the height the wrapped text needs at 273 pixels; more than 61 means the
    // text runs past its area.
    EXPECT_LE(wnd.lblWarning->heightForWidth(273), 61) << "the warning overflows its area";

    EXPECT_TRUE(wnd.btnOk->isDefault());
    // The focus chain must lead from OK straight to the system information button.
    EXPECT_EQ(wnd.btnOk->nextInFocusChain(), wnd.btnSysInfo);
}

// A control moved, resized, re-captioned, renamed, put in another parent or gone fails the
// golden comparison, with its line shown as it was and as it is.
TEST(About, EveryChangedControlShowsInTheGoldenDiff) {
    // The dump of an unchanged window is the reference that each changed window is diffed against.
    const std::string golden = DumpForm(TAboutWnd());
    const struct {
        const char* change;
        std::function<void(TAboutWnd&)> apply;
        std::string was, now; // the line before and after; now empty when it goes
    } cases[] = {
        {"moved", [](TAboutWnd& w) { w.btnOk->move(209, 288); },
         "  btnOk QPushButton 208,288 73x23 \"OK\"", "  btnOk QPushButton 209,288 73x23 \"OK\""},
        {"resized", [](TAboutWnd& w) { w.bvlSep->resize(273, 10); }, "  bvlSep QWidget 8,216 273x9",
         "  bvlSep QWidget 8,216 273x10"},
        {"re-captioned", [](TAboutWnd& w) { w.lblVersionInfo->setText("Version"); },
         "  lblVersionInfo QLabel 96,24 38x13 \"Version:\"",
         "  lblVersionInfo QLabel 96,24 38x13 \"Version\""},
        {"renamed", [](TAboutWnd& w) { w.imgApp->setObjectName("imgLogo"); },
         "  imgApp QLabel 9,9 74x200", "  imgLogo QLabel 9,9 74x200"},
        {"another parent", [](TAboutWnd& w) { w.imgApp->setParent(w.bvlOuter); },
         "  imgApp QLabel 9,9 74x200", "    imgApp QLabel 9,9 74x200"},
        {"gone", [](TAboutWnd& w) { delete w.lblCompany; },
         "  lblCompany QLabel 184,48 98x13 \"Quarvel Inc.\"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        TAboutWnd wnd;
        c.apply(wnd);
        std::string expected;
        std::istringstream lines(golden);
        // This builds the diff expected from the golden text: each unchanged line is prefixed by
        // two spaces, and the changed line becomes "- was" followed by "+ now", or the "-" line
        // alone when the control is deleted. For "another parent" the new line is indented two
        // more spaces, because the dump indents by depth.
        for (std::string line; std::getline(lines, line);)
            expected += line != c.was
                            ? "  " + line + "\n"
                            : "- " + c.was + "\n" + (c.now.empty() ? "" : "+ " + c.now + "\n");
        EXPECT_EQ(LineDiff(golden, DumpForm(wnd)), expected);
    }
}

TEST(About, EnterAndEscapeCloseTheBox) {
    // All three keys must end the box with mrCancel.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        ScriptedModalInteraction scripted;
        TAboutWnd wnd;
        scripted.QueueDialog([key](QDialog& dialog) {
            QTest::keyClick(&dialog, key);
            // ResultOf reads the result that the key left on the dialog.
            return ScriptedModalInteraction::ResultOf(dialog);
        });
        EXPECT_EQ(scripted.ShowModal(wnd), ui::mrCancel);
    }
}

TEST(About, SystemInfoStartsTheFirstProgramThatStarts) {
    const QStringList programs = ui::SystemInformationPrograms();
    ASSERT_FALSE(programs.isEmpty());
    const QString error = QStringLiteral("Could not execute system information!");
    // The first `failing` programs do not start; the next one does, if there is one.
    for (int failing = 0; failing <= programs.size(); ++failing) {
        SCOPED_TRACE(failing);
        ScriptedModalInteraction scripted;
        ui::ScopedModal installed(scripted);
        for (int i = 0; i < failing; ++i)
            scripted.QueueStartProgram(false);
        // The success answer always closes the queue; when every program fails it is never used.
        scripted.QueueStartProgram(true);

        TAboutWnd wnd;
        wnd.show();
        wnd.btnSysInfo->click();

        // The box stays open whether or not a program started.
        EXPECT_TRUE(wnd.isVisible());
        const bool allFail = failing == programs.size();
        const int tried = allFail ? failing : failing + 1;
        ASSERT_EQ(static_cast<int>(scripted.ProgramStarts().size()), tried);
        for (int i = 0; i < tried; ++i)
            EXPECT_EQ(scripted.ProgramStarts()[i].program, programs.at(i));
        EXPECT_EQ(scripted.ErrorTexts(), allFail ? QStringList{error} : QStringList{});
        if (allFail) {
            // The error is shown without a help context.
            EXPECT_EQ(scripted.Errors()[0].helpContext, 0);
        }
    }
}

TEST(About, ShowAboutBoxShowsACentredBoxAndFreesIt) {
    ScriptedModalInteraction scripted;
    ui::ScopedModal installed(scripted);
    scripted.QueueDialog([](QDialog& dialog) {
        const QRect screen = dialog.screen()->geometry();
        const QSize outer = dialog.frameGeometry().size();
        // The box must be centred by its frame size: on a 1920-wide screen a 300-wide frame sits
        // at x = 810.
        EXPECT_EQ(dialog.pos(), QPoint((screen.width() - outer.width()) / 2,
                                       (screen.height() - outer.height()) / 2));
        return ScriptedModalInteraction::ClickButton(QStringLiteral("btnOk"))(dialog);
    });
    ShowAboutBox();
    ASSERT_EQ(scripted.Dialogs().size(), 1u);
    EXPECT_EQ(scripted.Dialogs()[0].type, std::type_index(typeid(TAboutWnd)));
    EXPECT_EQ(scripted.Dialogs()[0].title, QStringLiteral("About Pindrake Add-In ®"));
    // After OK, no About box may remain.
    EXPECT_EQ(AboutBoxesAlive(), 0);

    // Also freed when showing fails.
    scripted.QueueDialog([](QDialog&) -> int { throw std::runtime_error("lost"); });
    EXPECT_THROW(ShowAboutBox(), std::runtime_error);
    EXPECT_EQ(AboutBoxesAlive(), 0);
}
