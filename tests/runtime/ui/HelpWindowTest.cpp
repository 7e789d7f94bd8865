/*
 * Checks the help window end to end. Two topic pages that link to each other are written to a
 * temporary folder, and one of them is shown for an owner dialog. The keyboard then follows its
 * link, a second request made from the help window reuses the same window, and Escape closes and
 * frees it while the owner stays open.
 */
#include "HelpWindow.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

TEST(HelpWindow, TitledAfterItsTopicFollowsLinksFromTheKeyboardAndClosesWithEscape) {
    QTemporaryDir dir;
    for (const auto& [name, title, other] : {std::tuple{"70.html", "Add To Favorites", "130.html"},
                                             std::tuple{"130.html", "Edit Favorites", "70.html"}}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<html><head><title>%1</title></head><body><a href=\"%2\">See"
                                  "</a></body></html>")
                       .arg(QString::fromLatin1(title), QString::fromLatin1(other))
                       .toUtf8());
    }
    QDialog owner;
    owner.show();
    // A QPointer is held so that once the window is deleted, help reads as null and the test can
    // check that it was freed.
    QPointer<ui::THelpWindow> help = &ui::ShowHelpWindow(dir.filePath("130.html"), &owner);
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    EXPECT_EQ(help->windowTitle(), "Edit Favorites - Help");
    // The page holds a single link: Tab moves focus onto it and Return follows it, so the title
    // switches to the other topic.
    QTest::keyClick(help->Browser(), Qt::Key_Tab);
    QTest::keyClick(help->Browser(), Qt::Key_Return);
    EXPECT_EQ(help->windowTitle(), "Add To Favorites - Help");
    // Help asked for from the help window itself goes to the same window.
    EXPECT_EQ(&ui::ShowHelpWindow(dir.filePath("130.html"), help), help.data());

    QTest::keyClick(help->Browser(), Qt::Key_Escape);
    // The closed window is freed through deferred deletion, so those posted events are delivered
    // before isNull is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(help.isNull()) << "a closed help window is freed";
    EXPECT_TRUE(owner.isVisible()) << "Escape closed the window it belongs to";
}

} // namespace
