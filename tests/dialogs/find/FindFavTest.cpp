/*
 * Tests the Find Favorite picker over sample favorites. The typing test opens the modal dialog
 * through FindFavorite with a scripted modal interaction: the queued lambda types a key script
 * into it, reads the shown rows and the current row, and lets the last key close it, after which
 * the chosen id and any help requests are checked. Other tests check the list model's bold runs,
 * accessible texts and roles; that matched letters draw more ink; the form's layout against a
 * golden dump; and that a long list checks only the drawn rows' targets for existence.
 */
#include "FindFav.h"
#include "FavFind.h"
#include "FindFavoritesWnd.h"
#include "FormDump.h"
#include "FoundList.h"
#include "QtPrinters.h"
#include "RecordView.h"
#include "ScriptedModal.h"
#include "TextBytes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using ui::ScriptedModalInteraction;

namespace {

// In menu order; "Echo" (5) and "Charlie" (3) were opened last.
TFavoriteFinder SampleFinder() {
    // Favorite 4 has a caption of one space, and the expected rows show its path "/w/delta.txt" in
    // its place.
    TFavoriteFinder finder({{1, fitProject, "Alpha", "/w/alpha.dpr", {}},
                            {2, fitUnit, "Bravo", "/w/bravo.pas", {"Tools"}},
                            {3, fitUnit, "Charlie", "/w/charlie.pas", {"Tools", "Text"}},
                            {4, fitFile, " ", "/w/delta.txt", {}},
                            {5, fitFolder, "Echo", "/w/echo", {}},
                            {6, fitUnit, "Alpine", "/w/alpine.pas", {}}});
    // With an empty query, Echo (5) and then Charlie (3) come before the rest, which follow in
    // menu order. That is why the "{Enter}" case lists Echo, Charlie, Alpha, Bravo and so on, and
    // chooses 5.
    finder.SetRecent({5, 3});
    return finder;
}

// Types "text{Key}..." into whichever control has the focus.
void Type(QWidget& form, const QString& keys) {
    // Names in braces map to Qt keys. A name that is not in this table and is not DblClick matches
    // nothing, so no key is sent for it.
    static const std::pair<const char*, Qt::Key> named[] = {
        {"Up", Qt::Key_Up},         {"Down", Qt::Key_Down},    {"PgUp", Qt::Key_PageUp},
        {"PgDn", Qt::Key_PageDown}, {"Enter", Qt::Key_Return}, {"Esc", Qt::Key_Escape},
        {"F1", Qt::Key_F1},         {"BS", Qt::Key_Backspace}};
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // The focus is read again for each character, so a key that moves the focus sends the
        // following keys to the new control.
        QWidget* focus = form.focusWidget();
        if (keys[i] != u'{') {
            QTest::keyClicks(focus, keys.mid(i, 1));
            continue;
        }
        // The name between the braces is taken and i jumps to the closing brace, so the loop's ++i
        // resumes after it. For example, "a{Down}b" types a, clicks Down, then types b.
        const qsizetype end = keys.indexOf(u'}', i);
        const QString name = keys.mid(i + 1, end - i - 1);
        i = end;
        if (name == QStringLiteral("DblClick")) {
            // DblClick treats the form as a TFindFavoritesWnd and clicks at the center of the
            // list's current row, in the list viewport's coordinates.
            auto& list = *static_cast<TFindFavoritesWnd&>(form).lstItems;
            const QPoint at = list.visualRect(list.currentIndex()).center();
            // A click, then the second press of a double click.
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
            continue;
        }
        for (const auto& [text, key] : named)
            if (name == QLatin1String(text))
                QTest::keyClick(focus, key);
    }
}

// "a[b]c": the bold runs in brackets.
QString Marked(const std::vector<TTextRun>& runs) {
    // Each run is appended in turn, with bold runs wrapped in brackets. For example, the runs
    // "Led" (bold) and "ger" (plain) give "[Led]ger".
    QString text;
    for (const TTextRun& run : runs)
        text += run.Bold ? u'[' + run.Text + u']' : run.Text;
    return text;
}

} // namespace

TEST(FindFavorite, TypingFiltersAndKeysMoveAndChooseWithTheFocusInTheField) {
    const struct {
        const char* keys;
        QStringList shown; // captions, best first
        QString current;
        std::optional<int> chosen;
        // This is true only for the F1 case, which must leave exactly one help request.
        bool help = false;
    } cases[] = {
        {"{Enter}", {"Echo", "Charlie", "Alpha", "Bravo", "/w/delta.txt", "Alpine"}, "Echo", 5},
        // "alp" also in "alpine.pas" at two word starts, and in "charlie.pas".
        {"alp{Enter}", {"Alpha", "Alpine", "Charlie"}, "Alpha", 1},
        {"alp{Down}{Enter}", {"Alpha", "Alpine", "Charlie"}, "Alpine", 6},
        {"alpi{Enter}", {"Alpine"}, "Alpine", 6},
        // Shorter again: the matches of "al" are not among those of "alpi".
        {"alpi{BS}{BS}{Enter}", {"Alpha", "Alpine", "Charlie"}, "Alpha", 1},
        {"{Down}{Down}{Up}{Enter}",
         {"Echo", "Charlie", "Alpha", "Bravo", "/w/delta.txt", "Alpine"},
         "Charlie",
         3},
        {"{PgDn}{Enter}",
         {"Echo", "Charlie", "Alpha", "Bravo", "/w/delta.txt", "Alpine"},
         "Alpine",
         6},
        {"{PgDn}{PgUp}{Enter}",
         {"Echo", "Charlie", "Alpha", "Bravo", "/w/delta.txt", "Alpine"},
         "Echo",
         5},
        {"de{DblClick}", {"/w/delta.txt"}, "/w/delta.txt", 4},
        {"tote{Esc}", {"Charlie"}, "Charlie", std::nullopt},
        {"xyz{Enter}{Esc}", {}, "", std::nullopt},
        {"{F1}{Esc}",
         {"Echo", "Charlie", "Alpha", "Bravo", "/w/delta.txt", "Alpine"},
         "Echo",
         std::nullopt,
         true},
    };
    // One finder serves every case, while each case gets its own scripted interaction, so help
    // requests do not carry over from one case to the next.
    const TFavoriteFinder finder = SampleFinder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ScriptedModalInteraction scripted;
        // While this is installed, the modal dialog opened by FindFavorite runs the queued lambda
        // instead of waiting for a user.
        ui::ScopedModal installed(scripted);
        QStringList shown;
        QString current;
        scripted.QueueDialog([&](QDialog& dialog) {
            auto& wnd = static_cast<TFindFavoritesWnd&>(dialog);
            QString keys = QString::fromLatin1(c.keys);
            // The script is split at its last brace: everything before it is typed, the rows are
            // read, and then the last key closes the dialog. For example, "alp{Down}{Enter}" types
            // "alp{Down}" and then sends "{Enter}". In "{F1}{Esc}", F1 comes before the split, so
            // help is asked for while the dialog is still open.
            const qsizetype last = keys.lastIndexOf(u'{');
            Type(wnd, keys.left(last));
            // Down, PgDn and the typed letters leave the focus in the search field, so the list
            // moves while the user keeps typing.
            EXPECT_EQ(wnd.focusWidget(), wnd.edtSearch);
            for (int row = 0; row < wnd.Model().rowCount(); ++row)
                shown << wnd.Model().index(row).data().toString();
            // When nothing matches, as in the "xyz" case, there is no valid current index, so its
            // data is an empty string, which is the case's expected "".
            current = wnd.lstItems->currentIndex().data().toString();
            // A screen reader hears the current row through the field.
            EXPECT_TRUE(wnd.edtSearch->accessibleDescription().startsWith(
                wnd.lstItems->currentIndex().data(Qt::AccessibleTextRole).toString()));
            Type(wnd, keys.mid(last));
            // The result the closing key left on the dialog becomes the modal result that
            // FindFavorite turns into the chosen id.
            return ScriptedModalInteraction::ResultOf(dialog);
        });
        // Esc gives no id. In "xyz{Enter}{Esc}", Enter over an empty list does not yield a choice
        // either.
        EXPECT_EQ(FindFavorite(finder), c.chosen);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(current, c.current);
        // This is an ASSERT so that index 0 below is only read when the request count is as
        // expected.
        ASSERT_EQ(scripted.HelpRequests().size(), c.help ? 1u : 0u);
        if (c.help) {
            EXPECT_EQ(scripted.HelpRequests()[0].helpFile, QStringLiteral("Morvith.hlp"));
            EXPECT_EQ(scripted.HelpRequests()[0].context, FindFavHelpContext);
        }
    }
}

TEST(FindFavorite, ARowShowsAndSaysItsFavoriteWithTheMatchesInBold) {
    QTemporaryDir dir;
    // A folder of a name of its own: the temporary one's random letters could match a query.
    QDir(dir.path()).mkdir(QStringLiteral("Work"));
    const std::string there =
        QDir(dir.filePath(QStringLiteral("Work"))).absolutePath().toStdString();
    // Creating an empty Accounts.pas makes candidate 1's target exist. Candidate 3 is the Work
    // folder itself. The paths of candidates 2 and 4 do not exist, which is why they are expected
    // as "missing".
    QFile(QString::fromStdString(there + "/Accounts.pas")).open(QIODevice::WriteOnly);
    const QString thereText = QString::fromStdString(there);
    const struct {
        TFindCandidate candidate;
        const char* query;
        QString caption, groups, path; // marked
        QString accessible;
        bool missing;
    } cases[] = {
        {{1, fitUnit, "Ledger", there + "/Accounts.pas", {"Tools", "Money"}},
         "led acc",
         "[Led]ger",
         "Tools › Money",
         thereText + "/[Acc]ounts.pas",
         "Ledger, Unit, " + thereText + "/Accounts.pas",
         false},
        {{2, fitFile, "", "/nowhere/Read me.txt", {}},
         "rm",
         "/nowhere/[R]ead [m]e.txt",
         "",
         "/nowhere/[R]ead [m]e.txt",
         "File, /nowhere/Read me.txt",
         true},
        {{3, fitFolder, "Sources", there, {"Tools", "Text"}},
         "tt",
         "Sources",
         "[T]ools › [T]ext",
         thereText,
         "Sources, Folder, " + thereText,
         false},
        // Written on Windows: é is the byte e9.
        {{4, fitProject, "Caf\xE9", "C:\\Caf\xE9\\Menu.dpr", {"Bar"}},
         "cafe",
         "[Café]",
         "Bar",
         "C:\\Café\\Menu.dpr",
         "Café, Project, C:\\Café\\Menu.dpr",
         true},
    };
    std::vector<TFindCandidate> candidates;
    for (const auto& c : cases)
        candidates.push_back(c.candidate);
    const TFavoriteFinder finder(candidates);
    TFoundListModel model(finder);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.query);
        // The candidate index i is the candidate's position in the finder, which is the case order
        // because the candidates were pushed in that order.
        const std::vector<TMatchedSpan> spans = finder.Highlight(i, c.query);
        // The readable full path is used in three places: as the room PathRuns may draw in, as the
        // expected tool tip, and in the accessible text.
        const QString whole = ui::ReadableText(ui::QStringFromBytes(c.candidate.Path));
        EXPECT_EQ(Marked(CaptionRuns(c.candidate, spans)), c.caption);
        EXPECT_EQ(Marked(GroupRuns(c.candidate, spans)), c.groups);
        EXPECT_EQ(Marked(PathRuns(c.candidate, spans, whole)), c.path);
        // Each case shows only candidate i, so the row to check is always row 0.
        model.SetFound({i}, c.query);
        const QModelIndex row = model.index(0);
        EXPECT_EQ(row.data(Qt::AccessibleTextRole).toString(), c.accessible);
        EXPECT_EQ(row.data(Qt::AccessibleDescriptionRole).toString(),
                  c.missing ? QStringLiteral("missing") : QString());
        EXPECT_EQ(row.data(Qt::ToolTipRole).toString(), whole);
        // The group path is the groups text without its bold marks. For example, "[T]ools ›
        // [T]ext" becomes "Tools › Text".
        EXPECT_EQ(row.data(TFoundListModel::GroupPathRole).toString(),
                  QString(c.groups).remove(u'[').remove(u']'));
        EXPECT_EQ(row.data(TFoundListModel::IdRole).toInt(), c.candidate.Id);
    }
    // A shortened path keeps the bold of the file name only while it ends with all of it.
    const std::vector<TMatchedSpan> spans = finder.Highlight(0, "led acc");
    EXPECT_EQ(Marked(PathRuns(cases[0].candidate, spans, QStringLiteral("/t…/Accounts.pas"))),
              QStringLiteral("/t…/[Acc]ounts.pas"));
    EXPECT_EQ(Marked(PathRuns(cases[0].candidate, spans, QStringLiteral("/tmp/…ounts.pas"))),
              QStringLiteral("/tmp/…ounts.pas"));
}

TEST(FindFavorite, MatchedLettersDrawHeavierThanTheOthers) {
    // The caption line of the one row, with "Mmmm" plain and then matched.
    const TFavoriteFinder finder({{1, fitUnit, "Mmmm", "/w/x.pas", {}}});
    TFindFavoritesWnd wnd(finder);
    wnd.show();
    // The function counts pixels that differ from the colour at the top right corner of the row's
    // upper half. Setting the text refilters the list, and row 0 is read straight after.
    const auto ink = [&](const char* query) {
        wnd.edtSearch->setText(QString::fromLatin1(query));
        QListView& list = *wnd.lstItems;
        const QRect row = list.visualRect(wnd.Model().index(0));
        const QImage image =
            list.viewport()->grab(row.adjusted(0, 0, 0, -row.height() / 2)).toImage();
        const QRgb background = image.pixel(image.width() - 1, 0);
        int pixels = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                pixels += image.pixel(x, y) != background;
        return pixels;
    };
    const int plain = ink("");
    EXPECT_GT(plain, 0);
    // Bold must add more than a tenth of the ink. For example, a plain count of 200 needs more
    // than 220 when matched.
    EXPECT_GT(ink("mmmm") * 10, plain * 11) << "plain: " << plain;
}

TEST(FindFavorite, FormControls) {
    const TFavoriteFinder finder = SampleFinder();
    TFindFavoritesWnd wnd(finder);
    EXPECT_EQ(wnd.windowTitle(), QStringLiteral("Find Favorite"));
    EXPECT_EQ(wnd.size(), QSize(560, 400));
    EXPECT_EQ(wnd.HelpContext(), FindFavHelpContext);
    // The diff is empty when the dump matches the golden file line for line. Otherwise it shows
    // the changed lines.
    const std::string diff =
        CompareWithGolden(DumpForm(wnd), FORM_GOLDEN_DIR "/FindFavoritesWnd.form.txt");
    EXPECT_TRUE(diff.empty()) << diff;
    EXPECT_EQ(wnd.lblSearch->buddy(), wnd.edtSearch);
    EXPECT_EQ(wnd.edtSearch->accessibleName(), QStringLiteral("Search favorites"));
    EXPECT_EQ(wnd.lstItems->accessibleName(), QStringLiteral("Favorites"));
    // The field says which favorite Enter would open.
    EXPECT_EQ(wnd.edtSearch->accessibleDescription(),
              QStringLiteral("Echo, Folder, /w/echo, missing"));
    EXPECT_TRUE(wnd.btnOpen->isDefault());
    wnd.show();
    QTest::keyClick(wnd.edtSearch, Qt::Key_Tab);
    EXPECT_EQ(wnd.focusWidget(), wnd.lstItems);

    // Larger, the list takes the room and the buttons keep to the lower right.
    wnd.resize(700, 500);
    // The list keeps 8 pixels on the left and right (8 + 684 = 692, which is 700 − 8). Help's
    // right edge is 609 + 75 = 684, and its bottom is 469 + 23 = 492, which is 8 above the form's
    // height of 500.
    EXPECT_EQ(wnd.lstItems->geometry(), QRect(8, 37, 684, 424));
    EXPECT_EQ(wnd.btnHelp->geometry(), QRect(609, 469, 75, 23));
}

TEST(FindFavorite, OpensOverManyFavoritesLookingOnlyForTheTargetsOfTheRowsItDraws) {
    std::vector<TFindCandidate> many;
    for (int id = 1; id <= 3000; ++id)
        many.push_back({id, fitUnit, "Unit " + std::to_string(id), "/nowhere/u.pas", {}});
    const TFavoriteFinder finder(std::move(many));
    TFindFavoritesWnd wnd(finder);
    wnd.show();
    // Grabbing paints the window, which is when the rows on screen are drawn.
    wnd.grab();
    // One row is added for a row that is only partly shown. For example, a 300-pixel viewport with
    // 20-pixel rows allows 16 checks.
    const int visible = wnd.lstItems->viewport()->height() /
                            wnd.lstItems->visualRect(wnd.Model().index(0)).height() +
                        1;
    EXPECT_GT(wnd.Model().ExistenceChecks(), 0);
    EXPECT_LE(wnd.Model().ExistenceChecks(), visible);
    EXPECT_EQ(wnd.lblCount->text(), QStringLiteral("3000 of 3000 favorites"));
}
