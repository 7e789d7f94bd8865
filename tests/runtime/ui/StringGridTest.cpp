/*
 * Drives a string grid inside a dialog to test three things: the order in which moves of the
 * current cell are asked and reported, in-place editing from the keyboard, and changes to the row
 * count and cell access. GridDialog builds the grid and records what its OnSelectCell,
 * OnSetEditText and OnCurrentChanged events receive. Alongside, it tests how record bytes
 * round-trip through text, how ElidePath shortens paths to a width, and how TImageList draws by
 * index, with overlays and a greyed look.
 */
#include "StringGrid.h"
#include "AccentedNames.h"
#include "Canvas.h"
#include "QtPrinters.h"
#include "TextBytes.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ui::TStringGrid;

namespace {

// A dialog with a default button and a grid of 2 columns whose column 0 never becomes current,
// recording the grid's events.
class GridDialog : public QDialog {
public:
    GridDialog() {
        resize(300, 200);
        grid = new TStringGrid(this, 2, 4);
        grid->setGeometry(0, 0, 200, 150);
        grid->SetDefaultRowHeight(18);
        grid->SetEditing(true);
        // Editing refuses "|", so it is dropped from typed and pasted text alike.
        grid->SetRefusedEditChars(QStringLiteral("|"));
        // Every cell starts as "col,row", so the current cell (1,1) reads "1,1" until it is
        // edited.
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 2; ++col)
                grid->SetCell(col, row, QStringLiteral("%1,%2").arg(col).arg(row));
        grid->OnSelectCell = [this](int col, int row, bool& canSelect) {
            asked.push_back(std::to_string(col) + "," + std::to_string(row));
            // Every request is recorded, but only column 1 may become current.
            canSelect = col == 1;
        };
        grid->OnSetEditText = [this](int, int, const QString& text) { edits << text; };
        grid->OnCurrentChanged = [this](int col, int row, int previousRow) {
            changes.push_back(std::to_string(col) + "," + std::to_string(row) + "<-" +
                              std::to_string(previousRow));
        };
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setGeometry(210, 160, 80, 24);
        ok->setDefault(true);
        // okClicks shows whether an Enter reached the dialog's default button.
        connect(ok, &QPushButton::clicked, this, [this] { ++okClicks; });
        other = new QPushButton(QStringLiteral("Other"), this);
        other->setGeometry(210, 10, 80, 24);
        // The dialog is shown and the grid focused before the current cell is set, so keys and
        // clicks reach it; asked is cleared so that each test sees only its own requests.
        show();
        activateWindow();
        grid->setFocus();
        QApplication::processEvents();
        grid->SetCurrentCell(1, 1);
        asked.clear();
    }

    // Grid rows count the fixed row and the model's rows do not: grid row r is model row r - 1, so
    // row 1 is model row 0.
    QPoint CellCentre(int col, int row) const {
        return grid->visualRect(grid->model()->index(row - 1, col)).center();
    }
    // The open editor; closed ones linger hidden until they are deleted.
    QLineEdit* Editor() const {
        // Returns the first visible editor, or null when no editor is open.
        for (QLineEdit* editor : grid->viewport()->findChildren<QLineEdit*>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    }

    TStringGrid* grid;
    QPushButton* other;
    std::vector<std::string> asked;
    std::vector<std::string> changes; // "col,row<-previous row"
    QStringList edits;
    int okClicks = 0;
};

// A refused move is asked but not reported, and a row out of range is not even asked. In the last
// step, SetRow(3) is asked and reported, and SetRowCount(3) then removes row 3, moving the current
// cell to row 2 without asking, hence "1,3<-1 1,2<-3".
TEST(StringGrid, EveryMoveOfTheCurrentCellIsAskedFirstAndReportedAfter) {
    GridDialog d;
    d.changes.clear();
    const struct {
        const char* name;
        std::function<void()> act;
        const char* asked;
        const char* changed;
        int col, row;
    } steps[] = {
        {"code", [&] { d.grid->SetRow(3); }, "1,3", "1,3<-1", 1, 3},
        {"up key", [&] { QTest::keyClick(d.grid, Qt::Key_Up); }, "1,2", "1,2<-3", 1, 2},
        {"left key refused", [&] { QTest::keyClick(d.grid, Qt::Key_Left); }, "0,2", "", 1, 2},
        {"click in column 1",
         [&] { QTest::mouseClick(d.grid->viewport(), Qt::LeftButton, {}, d.CellCentre(1, 1)); },
         "1,1", "1,1<-2", 1, 1},
        {"click in column 0 refused",
         [&] { QTest::mouseClick(d.grid->viewport(), Qt::LeftButton, {}, d.CellCentre(0, 3)); },
         "0,3", "", 1, 1},
        {"out of range: not asked", [&] { d.grid->SetRow(4); }, "", "", 1, 1},
        {"its row removed: moved without asking",
         [&] { d.grid->SetRow(3), d.grid->SetRowCount(3); }, "1,3", "1,3<-1 1,2<-3", 1, 2},
    };
    // Joins the entries with spaces and empties the list, so each step is checked only against
    // what it caused itself.
    const auto joined = [](std::vector<std::string>& list) {
        std::string text;
        for (const std::string& a : list)
            text += (text.empty() ? "" : " ") + a;
        list.clear();
        return text;
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(joined(d.asked), step.asked);
        EXPECT_EQ(joined(d.changes), step.changed);
        EXPECT_EQ(d.grid->Col(), step.col);
        EXPECT_EQ(d.grid->Row(), step.row);
    }
}

TEST(StringGrid, InPlaceEditingFromTheKeyboard) {
    GridDialog d;
    QTest::keyClick(d.grid, Qt::Key_F2);
    ASSERT_NE(d.Editor(), nullptr);
    EXPECT_TRUE(d.grid->EditorMode());
    // Selecting all first makes the first keystroke replace "1,1".
    d.Editor()->selectAll();
    QTest::keyClicks(d.Editor(), QStringLiteral("a|b"));
    // Every keystroke reaches the cell and the event; the refused one is not taken.
    EXPECT_EQ(d.edits, (QStringList{"a", "ab"}));
    EXPECT_EQ(d.grid->Cell(1, 1), "ab");

    // Return closes the editor and keeps "ab" without reaching the default button.
    QTest::keyClick(d.Editor(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(d.grid->EditorMode());
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.okClicks, 0) << "Enter in the editor pressed the default button";
    EXPECT_EQ(d.grid->Cell(1, 1), "ab");

    // Typing opens the editor too; Escape restores the text the edit started with and says so.
    d.edits.clear();
    // A typed key opens the editor with that key already in it, and the cell changes while
    // editing. Escape then restores "ab" and reports it through OnSetEditText.
    QTest::keyClick(d.grid, Qt::Key_X);
    ASSERT_NE(d.Editor(), nullptr);
    QTest::keyClick(d.Editor(), Qt::Key_Y);
    EXPECT_NE(d.grid->Cell(1, 1), "ab");
    QTest::keyClick(d.Editor(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(d.grid->EditorMode());
    EXPECT_EQ(d.grid->Cell(1, 1), "ab");
    ASSERT_FALSE(d.edits.isEmpty());
    EXPECT_EQ(d.edits.last(), "ab");

    // A pasted text loses the refused characters.
    QApplication::clipboard()->setText(QStringLiteral("p|q|"));
    QTest::keyClick(d.grid, Qt::Key_F2);
    ASSERT_NE(d.Editor(), nullptr);
    d.Editor()->selectAll();
    // Ctrl+V pastes "p|q|" over the selection; since "|" is refused, the cell becomes "pq".
    QTest::keyClick(d.Editor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(d.grid->Cell(1, 1), "pq");

    // Tab leaves the grid, keeping the edit, instead of editing the next cell.
    QTest::keyClick(d.Editor(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_FALSE(d.grid->EditorMode());
    EXPECT_EQ(d.grid->Cell(1, 1), "pq");
    EXPECT_FALSE(d.grid->hasFocus());
    EXPECT_EQ(d.grid->Col(), 1);

    // Enter outside the editor is the dialog's.
    d.grid->setFocus();
    // With the editor closed, Return goes to the dialog and presses OK.
    QTest::keyClick(d.grid, Qt::Key_Return);
    EXPECT_FALSE(d.grid->EditorMode());
    EXPECT_EQ(d.okClicks, 1);
}

// Shrinking from 4 rows to 3 moves the current row from 3 to 2, and a count of 0 is raised to 2.
// Rows added back start empty. Writing to column 5, outside the grid's 2 columns, is ignored, and
// reading it gives "".
TEST(StringGrid, RowsAndCells) {
    GridDialog d;
    d.grid->SetRow(3);
    d.grid->SetRowCount(3);
    EXPECT_EQ(d.grid->RowCount(), 3);
    EXPECT_EQ(d.grid->Row(), 2) << "the current row follows the shrinking grid";
    EXPECT_EQ(d.grid->Cell(1, 3), "") << "cells of removed rows are gone";
    d.grid->SetRowCount(0);
    EXPECT_EQ(d.grid->RowCount(), 2) << "the fixed row and one more always stay";
    d.grid->SetRowCount(4);
    EXPECT_EQ(d.grid->Cell(1, 3), "") << "new rows start empty";
    d.grid->SetCell(5, 1, QStringLiteral("ignored"));
    EXPECT_EQ(d.grid->Cell(5, 1), "");
}

// Bytes read as the records' code page has them: on Windows all of them as ANSI (here
// Windows-1252), elsewhere as UTF-8 with the other bytes shown as Windows-1252.
TEST(TextBytes, EveryByteSurvivesTheRoundTrip) {
    testsupport::ExpectTheTestCodePage();
    // Picks the expectation column for the run: windows when RecordCodePage is not 65001, readable
    // otherwise.
    const bool ansi = RecordCodePage() != 65001;
    const auto u = [](const char* utf8) { return QString::fromUtf8(utf8); };
    const struct {
        std::string bytes;
        QString readable, windows;
    } cases[] = {
        {"plain", "plain", "plain"},
        {"J\xC3\xBCrgen", u("J\xC3\xBCrgen"), u("J\xC3\x83\xC2\xBCrgen")},
        {"M\xFCller \x80 \x81", u("M\xC3\xBCller \xE2\x82\xAC \xEF\xBF\xBD"),
         u("M\xC3\xBCller \xE2\x82\xAC \xC2\x81")},
        {"\xED\xB2\x80 encoded surrogate", u("\xC3\xAD\xC2\xB2\xE2\x82\xAC encoded surrogate"),
         u("\xC3\xAD\xC2\xB2\xE2\x82\xAC encoded surrogate")},
        {"\xF0\x9F\x98\x80 and cut \xF0\x9F", u("\xF0\x9F\x98\x80 and cut \xC3\xB0\xC5\xB8"),
         u("\xC3\xB0\xC5\xB8\xCB\x9C\xE2\x82\xAC and cut \xC3\xB0\xC5\xB8")},
        // U+10080: its second surrogate is also the unit of a kept byte 0x80.
        {"\xF0\x90\x82\x80", u("\xF0\x90\x82\x80"), u("\xC3\xB0\xC2\x90\xE2\x80\x9A\xE2\x82\xAC")},
        {std::string("nul\0byte", 8), QString::fromUtf8("nul\0byte", 8),
         QString::fromUtf8("nul\0byte", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const QString text = ui::QStringFromBytes(c.bytes);
        // Each byte string must come back unchanged through QString, and no case may be reported
        // as unstorable.
        EXPECT_EQ(ui::BytesFromQString(text), c.bytes);
        EXPECT_EQ(ui::ReadableText(text), ansi ? c.windows : c.readable);
        EXPECT_EQ(ui::UnstorableTextMessage(text), QString());
    }
}

// Each elided text must fit the width and contain an ellipsis preceded by at least one character
// of the path's beginning. After the ellipsis comes either the expected last component or, when
// that does not fit, some tail of the path.
TEST(ElidePath, KeepsTheBeginningAndTheLastComponent) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    const QFontMetrics metrics(font);
    const QString ellipsis(QChar(0x2026));
    const struct {
        QString path;
        int width;
        QString ends; // the kept end; empty: cut in the middle of the last component
    } cases[] = {
        {"/home/ann/projects/quarterly/reports/Summary.pas", 130, "/Summary.pas"},
        {"C:\\Apps\\Delphi\\Projects\\Accounting\\Ledger.dpr", 110, "\\Ledger.dpr"},
        {"/home/ann/projects/", 60, "/projects/"},
        {"/a/AVeryLongFileNameThatCannotFitInTheCellAtAll.pas", 90, ""},
        {"NoSeparatorsButFarTooLongToFitTheCell.txt", 80, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString shown = ui::ElidePath(metrics, c.path, c.width);
        EXPECT_LE(metrics.horizontalAdvance(shown), c.width);
        ASSERT_TRUE(shown.contains(ellipsis)) << shown.toStdString();
        EXPECT_TRUE(c.path.startsWith(shown.left(shown.indexOf(ellipsis))));
        EXPECT_GE(shown.indexOf(ellipsis), 1) << "the beginning is kept";
        if (!c.ends.isEmpty())
            EXPECT_TRUE(shown.endsWith(ellipsis + c.ends)) << shown.toStdString();
        else
            EXPECT_TRUE(c.path.endsWith(shown.mid(shown.indexOf(ellipsis) + 1)));
    }
    // A path that fits within the width is returned unchanged.
    EXPECT_EQ(ui::ElidePath(metrics, "/short.pas", 200), "/short.pas");
}

TEST(ImageList, DrawsByIndexWithOverlaysAndGreyedLook) {
    ui::TImageList images(4, 4);
    QPixmap red(4, 4), blue(8, 8);
    red.fill(Qt::red);
    blue.fill(Qt::transparent);
    {
        QPainter p(&blue);
        p.fillRect(0, 0, 4, 4, Qt::blue); // the top-left quarter, scaled to one pixel
    }
    EXPECT_EQ(images.Add(red), 0);
    EXPECT_EQ(images.Add(blue), 1);
    // Images are scaled to the list's size, so the 8×8 image is stored as 4×4.
    EXPECT_EQ(images.Image(1).size(), QSize(4, 4));

    QWidget widget;
    // Renders each action into a fresh white 4×4 image through a TCanvas, so every check reads
    // pixels unaffected by earlier draws.
    const auto draw = [&](const std::function<void(ui::TCanvas&)>& action) {
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        ui::TCanvas canvas(painter, widget);
        action(canvas);
        return image;
    };
    EXPECT_EQ(draw([&](ui::TCanvas& c) { images.Draw(c, 0, 0, 7); }).pixelColor(1, 1),
              QColor(Qt::white))
        << "an index outside the list draws nothing";
    EXPECT_EQ(draw([&](ui::TCanvas& c) { images.DrawOverlay(c, 0, 0, 0, 0); }).pixelColor(0, 0),
              QColor(Qt::red))
        << "an empty overlay slot draws the image alone";
    // After SetOverlay, the same DrawOverlay call puts the blue corner of image 1 over the red
    // image, and the rest of the red image shows through.
    images.SetOverlay(0, 1);
    const QImage overlaid = draw([&](ui::TCanvas& c) { images.DrawOverlay(c, 0, 0, 0, 0); });
    EXPECT_EQ(overlaid.pixelColor(0, 0).blue(), 255);
    EXPECT_EQ(overlaid.pixelColor(3, 3), QColor(Qt::red));
    const QColor greyed =
        draw([&](ui::TCanvas& c) { images.Draw(c, 0, 0, 0, false); }).pixelColor(2, 2);
    EXPECT_LE(std::abs(greyed.red() - greyed.blue()), 24) << "greyed keeps little colour";
}

} // namespace
