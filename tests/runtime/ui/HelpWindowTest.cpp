#include "HelpWindow.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

// Two topics that link to each other, and one without a title.
struct Topics {
    Topics() {
        Write("70.html", "<html><head><title>Add To Favorites</title></head><body>"
                         "<p>See <a href=\"130.html\">Edit Favorites</a>.</p></body></html>");
        Write("130.html", "<html><head><title>Edit Favorites</title></head><body>"
                          "<p>See <a href=\"70.html\">Add To Favorites</a>.</p></body></html>");
        Write("untitled.html", "<p>No title.</p>");
    }
    void Write(const char* name, const char* html) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(html);
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST(HelpWindow, ShowsTopicsFollowsTheirLinksFromTheKeyboardAndClosesWithEscape) {
    const Topics topics;
    QDialog owner;
    owner.show();
    QPointer<ui::THelpWindow> help = &ui::ShowHelpWindow(topics.Path("130.html"), &owner);
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    EXPECT_EQ(help->parentWidget(), &owner);
    EXPECT_EQ(ui::ShownHelpWindow(&owner), help.data());
    EXPECT_TRUE(help->isWindow());
    EXPECT_EQ(help->windowTitle(), "Edit Favorites - Help");
    EXPECT_TRUE(help->Browser()->toPlainText().contains("Add To Favorites"));

    // Tab goes to the link, Enter follows it; the title follows the topic.
    QTest::keyClick(help->Browser(), Qt::Key_Tab);
    QTest::keyClick(help->Browser(), Qt::Key_Return);
    EXPECT_EQ(help->Browser()->source(), QUrl::fromLocalFile(topics.Path("70.html")));
    EXPECT_EQ(help->windowTitle(), "Add To Favorites - Help");

    // Help asked for again, also from the help window itself, goes to the same window.
    EXPECT_EQ(&ui::ShowHelpWindow(topics.Path("untitled.html"), &owner), help.data());
    EXPECT_EQ(&ui::ShowHelpWindow(topics.Path("130.html"), help), help.data());
    EXPECT_EQ(help->windowTitle(), "Edit Favorites - Help");
    help->ShowTopic(topics.Path("untitled.html"));
    EXPECT_EQ(help->windowTitle(), "Help");

    QTest::keyClick(help->Browser(), Qt::Key_Escape);
    EXPECT_TRUE(help.isNull() || !help->isVisible());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(help.isNull()) << "a closed help window is freed";
    EXPECT_TRUE(owner.isVisible()) << "Escape closed the window it belongs to";

    // After it is closed, help opens a new one.
    QPointer<ui::THelpWindow> again = &ui::ShowHelpWindow(topics.Path("70.html"), &owner);
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(ui::ShownHelpWindow(&owner), again.data());
}

} // namespace
