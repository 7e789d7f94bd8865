#include "HelpWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace ui {

THelpWindow::THelpWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    FBrowser = new QTextBrowser(this);
    FBrowser->setObjectName(QStringLiteral("HelpText"));
    FBrowser->setAccessibleName(QStringLiteral("Help"));
    // Links to other topics open here; a link to the web goes to the desktop's browser.
    FBrowser->setOpenExternalLinks(true);
    FBrowser->document()->setDocumentMargin(12);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FBrowser);
    resize(540, 480);
    connect(FBrowser, &QTextBrowser::sourceChanged, this, [this] { TitleAfterTopic(); });
    TitleAfterTopic();
}

void THelpWindow::ShowTopic(const QString& topicFile) {
    FBrowser->setSource(QUrl::fromLocalFile(topicFile));
    TitleAfterTopic();
}

void THelpWindow::TitleAfterTopic() {
    const QString topic = FBrowser->documentTitle().trimmed();
    setWindowTitle(topic.isEmpty() ? QStringLiteral("Help") : topic + QStringLiteral(" - Help"));
}

void THelpWindow::keyPressEvent(QKeyEvent* event) {
    // The text passes on the keys it does not use.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {

// The window help shown for owner belongs to: owner's window, or for a help window the window
// that one belongs to.
QWidget* HelpOwner(QWidget* owner) {
    QWidget* window = owner ? owner->window() : nullptr;
    while (auto* help = dynamic_cast<THelpWindow*>(window))
        window = help->parentWidget() ? help->parentWidget()->window() : nullptr;
    return window;
}

} // namespace

THelpWindow* ShownHelpWindow(QWidget* owner) {
    QWidget* window = HelpOwner(owner);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* help = dynamic_cast<THelpWindow*>(widget);
        // A closed one is on its way out.
        if (help && help->isVisible() && help->parentWidget() == window)
            return help;
    }
    return nullptr;
}

THelpWindow& ShowHelpWindow(const QString& topicFile, QWidget* owner) {
    THelpWindow* shown = ShownHelpWindow(owner);
    if (shown == nullptr)
        shown = new THelpWindow(HelpOwner(owner));
    shown->ShowTopic(topicFile);
    shown->show();
    shown->raise();
    shown->activateWindow();
    return *shown;
}

} // namespace ui
