// The application's own help window: it shows the HTML topics that stand for a help file's
// contexts, follows the links between them and closes with Escape. No browser is needed, on
// any platform.
#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;

namespace ui {

class THelpWindow : public QWidget {
public:
    // A window of its own, owned by owner (none: a top-level window).
    explicit THelpWindow(QWidget* owner = nullptr);

    // Shows a topic: an HTML file, whose links lead to the other topics beside it.
    void ShowTopic(const QString& topicFile);
    QTextBrowser* Browser() const { return FBrowser; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // "Edit Favorites - Help": the shown topic's title, or "Help" alone for a topic without one.
    void TitleAfterTopic();

    QTextBrowser* FBrowser;
};

// The help window shown for owner's window; nullptr when it shows none.
THelpWindow* ShownHelpWindow(QWidget* owner);
// Shows topicFile in the help window of owner's window, made on first use and closed with it.
// Belonging to that window keeps it usable while that window is modal, as the dialogs that
// ask for help are.
THelpWindow& ShowHelpWindow(const QString& topicFile, QWidget* owner);

} // namespace ui
