#include "About.h"
#include "AboutWnd.h"
#include "Desktop.h"
#include "QtPrinters.h"
#include "ScriptedModal.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using ui::ScriptedModalInteraction;

namespace {

QString FromView(std::string_view text) {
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
    EXPECT_EQ(wnd.minimumSize(), wnd.maximumSize());

    const struct {
        const char* name;
        QRect bounds;
        const char* text; // nullptr: no text
    } controls[] = {
        {"bvlOuter", {8, 8, 76, 201}, nullptr},
        {"imgApp", {9, 9, 74, 200}, nullptr},
        {"lblAppName", {96, 8, 133, 13}, "Pindrake Add-In ®"},
        {"lblVersionInfo", {96, 24, 38, 13}, "Version:"},
        {"lblVersion", {136, 24, 106, 13}, "1.0.2000 (Build: 1)"},
        {"lblCompany", {184, 48, 98, 13}, "Quarvel Inc."},
        {"bvlSep", {8, 216, 273, 9}, nullptr},
        {"lblWarning", {8, 224, 273, 61}, nullptr},
        {"btnSysInfo", {128, 288, 73, 23}, "System Info..."},
        {"btnOk", {208, 288, 73, 23}, "OK"},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        auto* control = wnd.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), c.bounds);
        if (!c.text)
            continue;
        if (auto* label = qobject_cast<QLabel*>(control)) {
            EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
            // A single-line text must not be clipped by its fixed bounds.
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), c.bounds.width());
        } else {
            EXPECT_EQ(qobject_cast<QPushButton*>(control)->text(), QString::fromUtf8(c.text));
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
    EXPECT_LE(wnd.lblWarning->heightForWidth(273), 61) << "the warning overflows its area";

    EXPECT_TRUE(wnd.btnOk->isDefault());
    EXPECT_EQ(wnd.btnOk->nextInFocusChain(), wnd.btnSysInfo);
}

TEST(About, EnterAndEscapeCloseTheBox) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        ScriptedModalInteraction scripted;
        TAboutWnd wnd;
        scripted.QueueDialog([key](QDialog& dialog) {
            QTest::keyClick(&dialog, key);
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
        scripted.QueueStartProgram(true);

        TAboutWnd wnd;
        wnd.show();
        wnd.btnSysInfo->click();

        EXPECT_TRUE(wnd.isVisible());
        const bool allFail = failing == programs.size();
        const int tried = allFail ? failing : failing + 1;
        ASSERT_EQ(static_cast<int>(scripted.ProgramStarts().size()), tried);
        for (int i = 0; i < tried; ++i)
            EXPECT_EQ(scripted.ProgramStarts()[i].program, programs.at(i));
        EXPECT_EQ(scripted.ErrorTexts(), allFail ? QStringList{error} : QStringList{});
        if (allFail) {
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
        EXPECT_EQ(dialog.pos(), QPoint((screen.width() - outer.width()) / 2,
                                       (screen.height() - outer.height()) / 2));
        return ScriptedModalInteraction::ClickButton(QStringLiteral("btnOk"))(dialog);
    });
    ShowAboutBox();
    ASSERT_EQ(scripted.Dialogs().size(), 1u);
    EXPECT_EQ(scripted.Dialogs()[0].type, std::type_index(typeid(TAboutWnd)));
    EXPECT_EQ(scripted.Dialogs()[0].title, QStringLiteral("About Pindrake Add-In ®"));
    EXPECT_EQ(AboutBoxesAlive(), 0);

    // Also freed when showing fails.
    scripted.QueueDialog([](QDialog&) -> int { throw std::runtime_error("lost"); });
    EXPECT_THROW(ShowAboutBox(), std::runtime_error);
    EXPECT_EQ(AboutBoxesAlive(), 0);
}
