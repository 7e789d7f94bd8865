/*
 * Builds the shell's main window: a menu bar with the host's named top-level menus and a short
 * File menu, a tab widget of read-only text views, and a status-bar label for the current project.
 * Each tab page carries its file's normalized path as a property, and OpenFile, IsFileOpen, TabOf
 * and CurrentFile all go through that key, so opening a file a second time only activates its tab.
 * OpenProject opens the file as a tab first and only on success records it as the project and
 * refreshes title and label. QtToolServices forwards the add-in's byte-string calls to the window,
 * converting between the records' bytes and QString on the way in and out.
 */
#include "IdeWindow.h"

#include "QtHostMenu.h"
#include "TextBytes.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>

namespace {

// The dynamic property each tab page carries, holding the path as NormalPath spelled it; TabOf
// compares against it and CurrentFile returns it.
const char* const FilePathProperty = "filePath";

// The system's fixed-pitch font where the machine has such a face, else the window's own
// (under Wine "Courier New" is missing, and Qt's stand-in for it is a proportional serif).
QFont EditorFont() {
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // QFontInfo reports the face that was actually matched, so a substitute that is not
    // fixed-pitch fails the test.
    return QFontInfo(fixed).fixedPitch() ? fixed : QFont();
}

// One spelling per file, so a file opened twice by different paths is found again.
QString NormalPath(const QString& fileName) {
    const QFileInfo info(fileName);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath resolves links and "..", but it is empty for a path that does not exist;
    // the absolute path then serves as the key, which OpenFile goes on to reject.
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

IdeWindow::IdeWindow(QWidget* parent) : QMainWindow(parent), FTabs(new QTabWidget(this)) {
    setObjectName(QStringLiteral("AppBuilder"));
    resize(900, 600);
    FTabs->setObjectName(QStringLiteral("EditorTabs"));
    FTabs->setDocumentMode(true);
    FTabs->setTabsClosable(true);
    // removeTab does not delete the page, so the handler deletes it itself, as CloseCurrentFile
    // does.
    connect(FTabs, &QTabWidget::tabCloseRequested, this, [this](int index) {
        QWidget* page = FTabs->widget(index);
        FTabs->removeTab(index);
        delete page;
    });
    setCentralWidget(FTabs);
    FProjectLabel = new QLabel(this);
    FProjectLabel->setObjectName(QStringLiteral("ProjectLabel"));
    statusBar()->addWidget(FProjectLabel, 1);

    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    // The host's menus, named as the add-in expects them.
    static const struct {
        const char* name;
        const char* caption;
    } Menus[] = {
        {"FileMenu", "&File"},           {"EditMenu", "&Edit"},       {"SearchMenu", "&Search"},
        {"ViewMenu", "&View"},           {"ProjectMenu", "&Project"}, {"RunMenu", "&Run"},
        {"ComponentMenu", "&Component"}, {"ToolsMenu", "&Tools"},     {"HelpMenu", "&Help"},
    };
    for (const auto& m : Menus) {
        QMenu* menu = bar->addMenu(QString::fromLatin1(m.caption));
        menu->setObjectName(QString::fromLatin1(m.name));
        // The action carries the name too, because MainMenuFindItem walks the bar's actions and
        // matches their object names, not the menus'.
        menu->menuAction()->setObjectName(QString::fromLatin1(m.name));
    }

    // The menus created above are children of the bar, so findChild finds the File menu by the
    // name just given to it.
    QMenu* file = bar->findChild<QMenu*>(QStringLiteral("FileMenu"));
    const auto addCommand = [file](const char* name, const char* caption) {
        QAction* action = file->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    connect(addCommand("FileOpenProjectItem", "Open &Project..."), &QAction::triggered, this,
            &IdeWindow::OpenProjectClick);
    connect(addCommand("FileOpenItem", "&Open..."), &QAction::triggered, this,
            &IdeWindow::OpenFileClick);
    connect(addCommand("FileCloseItem", "&Close"), &QAction::triggered, this,
            &IdeWindow::CloseCurrentFile);
    file->addSeparator()->setObjectName(QStringLiteral("FileSep1"));
    connect(addCommand("FileExitItem", "E&xit"), &QAction::triggered, this, &QWidget::close);

    FOpenProjectDialog.title = QStringLiteral("Open Project");
    FOpenProjectDialog.filter =
        QStringLiteral("Delphi project (*.bpg;*.dpr)|*.bpg;*.dpr|Any file (*.*)|*.*");
    FOpenFileDialog.title = QStringLiteral("Open");
    FOpenFileDialog.filter = QStringLiteral(
        "Delphi file (*.pas;*.bpg;*.dpr;*.dpk)|*.pas;*.bpg;*.dpr;*.dpk|Any file (*.*)|*.*");
    // Both dialogs accept only files that already exist.
    FOpenProjectDialog.options.fileMustExist = FOpenFileDialog.options.fileMustExist = true;
    // With no project yet, this sets the bare shell title and the "No project" label.
    UpdateTitle();
}

bool IdeWindow::OpenProject(const QString& fileName) {
    // When the file cannot be read, the previous project, title and label stay as they were.
    if (!OpenFile(fileName))
        return false;
    FProject = NormalPath(fileName);
    UpdateTitle();
    return true;
}

bool IdeWindow::OpenFile(const QString& fileName) {
    const QString path = NormalPath(fileName);
    // An already open file is activated without its text being read again.
    const int existing = TabOf(path);
    if (existing >= 0) {
        FTabs->setCurrentIndex(existing);
        return true;
    }
    QFile file(path);
    // isFile rejects folders and missing paths before any read is tried.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    auto* editor = new QPlainTextEdit(FTabs);
    editor->setReadOnly(true);
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->setFont(EditorFont());
    editor->setPlainText(QString::fromUtf8(file.readAll()));
    // Tags the page with its key; without it TabOf could never find the tab again.
    editor->setProperty(FilePathProperty, path);
    // The tab shows the bare file name and its tooltip the full normalized path.
    const int index = FTabs->addTab(editor, QFileInfo(path).fileName());
    FTabs->setTabToolTip(index, path);
    FTabs->setCurrentIndex(index);
    return true;
}

bool IdeWindow::IsFileOpen(const QString& fileName) const {
    // An empty name is never reported as open.
    return !fileName.isEmpty() && TabOf(NormalPath(fileName)) >= 0;
}

QString IdeWindow::CurrentFile() const {
    const QWidget* page = FTabs->currentWidget();
    return page ? page->property(FilePathProperty).toString() : QString();
}

void IdeWindow::CloseCurrentFile() {
    const int index = FTabs->currentIndex();
    // The index is -1 when no tab is left.
    if (index < 0)
        return;
    QWidget* page = FTabs->widget(index);
    FTabs->removeTab(index);
    delete page;
}

void IdeWindow::OpenProjectClick() {
    // The error box appears only when a file was chosen and could not be opened; a cancelled
    // dialog does nothing.
    if (ui::Modal().OpenFile(this, FOpenProjectDialog) && !OpenProject(FOpenProjectDialog.fileName))
        ui::ShowErrorBox(QStringLiteral("Cannot open \"%1\".").arg(FOpenProjectDialog.fileName));
}

void IdeWindow::OpenFileClick() {
    if (ui::Modal().OpenFile(this, FOpenFileDialog) && !OpenFile(FOpenFileDialog.fileName))
        ui::ShowErrorBox(QStringLiteral("Cannot open \"%1\".").arg(FOpenFileDialog.fileName));
}

int IdeWindow::TabOf(const QString& path) const {
    for (int i = 0; i < FTabs->count(); ++i)
        if (FTabs->widget(i)->property(FilePathProperty).toString() == path)
            return i;
    return -1;
}

void IdeWindow::UpdateTitle() {
    // For a project C:/Apps/Sample.dpr the title becomes "IDE Shell - Sample.dpr" and, on Windows,
    // the label "Project: C:\Apps\Sample.dpr".
    QString title = QString::fromLatin1(IdeShellTitle);
    if (!FProject.isEmpty())
        title += QStringLiteral(" - ") + QFileInfo(FProject).fileName();
    setWindowTitle(title);
    FProjectLabel->setText(
        FProject.isEmpty() ? QStringLiteral("No project")
                           : QStringLiteral("Project: %1").arg(QDir::toNativeSeparators(FProject)));
}

std::unique_ptr<TIMainMenuIntf> QtToolServices::HostGetMainMenu() {
    // Each call wraps the window's live menu bar in a new QtMainMenu that the caller owns.
    return std::make_unique<QtMainMenu>(FWindow.menuBar());
}

// The IDE names files in the platform's own spelling (C:\\Apps\\Sample.dpr on Windows), in
// the records' code page (the ANSI one on Windows).
std::string QtToolServices::HostGetProjectName() {
    return ui::BytesFromQString(QDir::toNativeSeparators(FWindow.ProjectName()));
}

std::string QtToolServices::HostGetCurrentFile() {
    // The active tab's path in the same spelling and code page; empty when no tab is open.
    return ui::BytesFromQString(QDir::toNativeSeparators(FWindow.CurrentFile()));
}

bool QtToolServices::HostIsFileOpen(const std::string& fileName) {
    // The bytes are turned back into a QString, and IsFileOpen then normalizes them like any other
    // name.
    return FWindow.IsFileOpen(ui::QStringFromBytes(fileName));
}

bool QtToolServices::HostOpenProject(const std::string& fileName) {
    return FWindow.OpenProject(ui::QStringFromBytes(fileName));
}

bool QtToolServices::HostOpenFile(const std::string& fileName) {
    return FWindow.OpenFile(ui::QStringFromBytes(fileName));
}

void QtToolServices::HostShowStatus(const std::string& text) {
    // For a minute, then the project's name shows again.
    FWindow.statusBar()->showMessage(ui::ReadableText(ui::QStringFromBytes(text)), 60000);
}
