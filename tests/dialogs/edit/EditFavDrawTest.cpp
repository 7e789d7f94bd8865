// The item grid's drawing, checked on the pixels the grid paints.
#include "EditFavFixture.h"

#include "AccentedNames.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

#include <functional>
#include <tuple>

using ui::TSysColor;

namespace {

using Pixel = std::function<bool(const QColor&)>;

// Each Pixel predicate accepts a band of colours rather than one exact value, so anti-aliased and
// style-tinted pixels still count; a dark red needs red above 100 with green and blue each below
// 40.
const Pixel DarkRed = [](const QColor& c) {
    return c.red() > 100 && c.green() < 40 && c.blue() < 40;
};
// Blue still lets through some red and green (below 110 and 130), so the lighter edges of blue
// strokes and text count too.
const Pixel Blue = [](const QColor& c) {
    return c.blue() > 150 && c.red() < 110 && c.green() < 130;
};
// Grey accepts any colour whose neighbouring channels differ by at most 16, and that includes
// white and black, so callers add a lightness bound when the background must not count.
const Pixel Grey = [](const QColor& c) {
    return std::abs(c.red() - c.green()) <= 16 && std::abs(c.green() - c.blue()) <= 16;
};
const Pixel Yellow = [](const QColor& c) {
    return c.red() > 200 && c.green() > 150 && c.blue() < 120;
};
// Teal is decided relative to red: green and blue must each exceed red by more than 60, whatever
// the brightness.
const Pixel Teal = [](const QColor& c) {
    return c.green() > c.red() + 60 && c.blue() > c.red() + 60;
};

// Row 0 in these helpers is the header, and row r >= 1 is model row r - 1. Every rectangle is in
// the grid widget's own coordinates, which are the coordinates of the image Shot returns.
class EditFavDrawTest : public EditFavTest {
protected:
    // Pending events are processed first so that repaints queued by SetRow, setFocus or update
    // land in the image before it is grabbed.
    QImage Shot() const {
        QApplication::processEvents();
        return wnd->grdItems->grab().toImage();
    }
    // The rectangle a cell is drawn in, in the grid's own coordinates.
    QRect CellRect(int col, int row) const {
        ui::TStringGrid& grid = *wnd->grdItems;
        if (row == 0) {
            QHeaderView& header = *grid.horizontalHeader();
            // The width and height are one less than the section's, so the right and bottom edges
            // fall inside the section. For example, a section at x 0 of size 100 gives columns 0
            // to 98.
            return QRect(header.sectionViewportPosition(col), 0, header.sectionSize(col) - 1,
                         header.height() - 1)
                .translated(header.viewport()->mapTo(&grid, QPoint(0, 0)));
        }
        // visualRect is in viewport coordinates, so it is shifted by the viewport's offset inside
        // the grid, which is its frame.
        return grid.visualRect(grid.model()->index(row - 1, col))
            .translated(grid.viewport()->mapTo(&grid, QPoint(0, 0)));
    }
    QRect PictureRect(int row) const {
        const QRect cell = CellRect(0, row);
        // The picture is a 16 by 16 square starting 12 pixels in, just past the marker strip, and
        // 1 pixel below the cell's top.
        return QRect(cell.left() + 12, cell.top() + 1, 16, 16);
    }
    // The path starts 32 pixels in, after the 12-pixel marker strip, the 16-pixel picture and a
    // 4-pixel gap, and it stops 2 pixels short of the cell's right edge.
    QRect PathRect(int row) const { return CellRect(0, row).adjusted(32, 0, -2, 0); }
    QRect MarkerRect(int row) const {
        const QRect cell = CellRect(0, row);
        return QRect(cell.left(), cell.top(), 12, cell.height());
    }
    QColor Sys(TSysColor color) const { return ui::SysColor(wnd->grdItems->palette(), color); }

    // The loops include rect.right() and rect.bottom() because a QRect's right and bottom are its
    // last pixels; each bool result adds 0 or 1.
    static int Count(const QImage& image, const QRect& rect, const Pixel& pixel) {
        int n = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                n += pixel(image.pixelColor(x, y));
        return n;
    }
    // The darkest pixel's lightness in rect; 255 when it is blank.
    static int Darkest(const QImage& image, const QRect& rect) {
        // The count starts at 255, the largest possible lightness, so a rect with no darker pixel
        // returns 255.
        int darkest = 255;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                darkest = std::min(darkest, image.pixelColor(x, y).lightness());
        return darkest;
    }
    bool Plain(const QImage& image, const QRect& rect, const QColor& color) const {
        // Only rgb() is compared, so alpha is ignored; the result is true only if every pixel in
        // rect matches exactly.
        return Count(image, rect, [&](const QColor& c) { return c.rgb() != color.rgb(); }) == 0;
    }
    // A text as the grid would draw it in rect, in the window text colour on the window colour.
    QImage Rendered(const QString& text, const QSize& size) const {
        // The premultiplied format matches the one ShowsCut converts the screenshot to, because
        // QImage equality needs the same format to match pixel for pixel.
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Sys(TSysColor::Window));
        QPainter painter(&image);
        painter.setFont(wnd->grdItems->font());
        painter.setPen(Sys(TSysColor::WindowText));
        painter.drawText(QRect(QPoint(0, 0), size),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        return image;
    }
    // True when the pixels in rect show text.left(k) + ellipsis + tail for some k >= 1.
    bool ShowsCut(const QImage& shot, const QRect& rect, const QString& text,
                  const QString& tail) const {
        // k runs from 1 to size - 1, so the whole text is never tried. Each k costs one full
        // rendering and one exact image comparison. An empty tail checks for a cut at the end
        // only.
        const QImage shown = shot.copy(rect).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (qsizetype k = 1; k < text.size(); ++k)
            if (Rendered(text.left(k) + QChar(0x2026) + tail, rect.size()) == shown)
                return true;
        return false;
    }
};

TEST_F(EditFavDrawTest, RowsShowMarkerPictureAndPathInTheirColours) {
    const std::string unit = MakeFile("Main.pas");
    const std::string folder = MakeFolder("Sources");
    Open({Record(0, 0, fitUnit, 1, unit, "unit"),
          Record(0, 1, fitUnit, 2, dir.path().toStdString() + "/Gone.pas", "gone"),
          Record(0, 2, fitFolder, 3, folder, "folder"),
          Record(0, 3, fitFolder, 4, dir.path().toStdString() + "/Nowhere", "nowhere"),
          Record(0, 4, fitGroup, 5, "", "group")},
         5);
    QImage shot = Shot();
    // More than 10 dark red pixels are required, so a few tinted edge pixels cannot pass for the
    // marker.
    EXPECT_GT(Count(shot, MarkerRect(1), DarkRed), 10) << "the current row's marker";
    for (int row = 2; row <= 5; ++row)
        EXPECT_EQ(Count(shot, MarkerRect(row), DarkRed), 0) << row;

    // Existing targets: their pictures in colour, no cross.
    EXPECT_GT(Count(shot, PictureRect(1), Teal), 5);
    // Row 3 is the existing folder: its picture is yellow and it has no blue cross over it.
    EXPECT_GT(Count(shot, PictureRect(3), Yellow), 20);
    EXPECT_EQ(Count(shot, PictureRect(3), Blue), 0);
    // Missing ones: greyed pictures under the blue cross, grey paths.
    for (const int row : {2, 4}) {
        SCOPED_TRACE(row);
        EXPECT_GT(Count(shot, PictureRect(row), Blue), 15);
        // Missing targets show neither the unit's teal nor the folder's yellow, which means their
        // pictures are greyed.
        EXPECT_EQ(Count(shot, PictureRect(row), Teal) + Count(shot, PictureRect(row), Yellow), 0);
        // The lightness bound below 230 keeps the white background from counting as grey picture
        // pixels.
        EXPECT_GT(Count(shot, PictureRect(row),
                        [](const QColor& c) { return Grey(c) && c.lightness() < 230; }),
                  5);
        // A darkest pixel between 100 and 230 means text is drawn, but lighter than the window
        // text, which the checks below expect to be below 80.
        EXPECT_GT(Darkest(shot, PathRect(row)), 100) << "grey text";
        EXPECT_LT(Darkest(shot, PathRect(row)), 230) << "some text";
    }
    // The current row's path is blue, another existing one in the window text colour.
    EXPECT_GT(Count(shot, PathRect(1), Blue), 10);
    EXPECT_EQ(Count(shot, PathRect(3), Blue), 0);
    EXPECT_LT(Darkest(shot, PathRect(3)), 80);
    EXPECT_TRUE(Plain(shot, PathRect(5), Sys(TSysColor::Window))) << "a group has no path";

    // The marker and the blue text follow the current row, also a missing one.
    wnd->grdItems->SetRow(2);
    shot = Shot();
    EXPECT_EQ(Count(shot, MarkerRect(1), DarkRed), 0);
    EXPECT_GT(Count(shot, MarkerRect(2), DarkRed), 10);
    EXPECT_GT(Count(shot, PathRect(2), Blue), 10);
    EXPECT_EQ(Count(shot, PathRect(1), Blue), 0);
    EXPECT_LT(Darkest(shot, PathRect(1)), 80);

    // The focused alias cell is highlighted; without the focus the marker stays.
    const QRect alias = CellRect(1, 2);
    // More than half of the alias cell in the highlight colour counts as highlighted, leaving room
    // for the drawn text.
    EXPECT_GT(Count(shot, alias,
                    [&](const QColor& c) { return c.rgb() == Sys(TSysColor::Highlight).rgb(); }),
              alias.width() * alias.height() / 2);
    wnd->btnOk->setFocus();
    shot = Shot();
    EXPECT_EQ(Count(shot, alias,
                    [&](const QColor& c) { return c.rgb() == Sys(TSysColor::Highlight).rgb(); }),
              0);
    EXPECT_GT(Count(shot, MarkerRect(2), DarkRed), 10);
    EXPECT_GT(Count(shot, PathRect(2), Blue), 10);
}

// Both focus states are checked, so the header must look the same whether or not the grid has
// focus.
TEST_F(EditFavDrawTest, TheHeaderIsARaisedButtonFaceWithItsTitle) {
    Open({Record(0, 0, fitUnit, 1, "/p/a.pas", "a")}, 1);
    for (const bool focused : {true, false}) {
        if (!focused)
            wnd->tvGroups->setFocus();
        const QImage shot = Shot();
        for (int col = 0; col < 2; ++col) {
            SCOPED_TRACE(testing::Message() << "column " << col << (focused ? ", focused" : ""));
            const QRect cell = CellRect(col, 0);
            // The corners carry the raised edge, light at the top left and shadow at the bottom
            // right, and the point 2 pixels inside the top right shows the face.
            EXPECT_EQ(shot.pixel(cell.topLeft()), Sys(TSysColor::BtnHighlight).rgb());
            EXPECT_EQ(shot.pixel(cell.bottomRight()), Sys(TSysColor::BtnShadow).rgb());
            EXPECT_EQ(shot.pixel(cell.topRight() + QPoint(-2, 2)), Sys(TSysColor::BtnFace).rgb());
            EXPECT_LT(Darkest(shot, cell.adjusted(3, 1, -2, -1)), 80) << "the title";
        }
    }
}

TEST_F(EditFavDrawTest, ExistenceIsTestedAtEveryPaint) {
    const std::string file = MakeFile("Comes and goes.txt");
    Open({Record(0, 0, fitFile, 1, file, "f")}, 1);
    EXPECT_EQ(Count(Shot(), PictureRect(1), Blue), 0);
    ASSERT_TRUE(QFile::remove(QString::fromStdString(file)));
    // Only a repaint is forced, without reopening, so the cross can follow the file only if
    // existence is checked each time the cell is drawn.
    wnd->grdItems->viewport()->update();
    EXPECT_GT(Count(Shot(), PictureRect(1), Blue), 15);
    MakeFile("Comes and goes.txt");
    wnd->grdItems->viewport()->update();
    EXPECT_EQ(Count(Shot(), PictureRect(1), Blue), 0);
}

TEST_F(EditFavDrawTest, LongTextsAreCutWithEllipses) {
    // The deep folder chain makes the path longer than its column, so it has to be cut.
    const std::string deep = "reports/quarterly/summaries/for/the/whole/company";
    const std::string file = MakeFile(deep + "/Annual Summary.pas");
    const QString alias = QStringLiteral("An alias far too long for its column");
    Open({Record(0, 0, fitUnit, 1, "/p/a.pas", "a"),
          Record(0, 1, fitUnit, 2, file, alias.toStdString())},
         2);
    // Focus is moved off the grid so the alias cell is not highlighted; Rendered assumes the
    // window colour behind the text.
    wnd->tvGroups->setFocus();
    const QImage shot = Shot();
    EXPECT_TRUE(ShowsCut(shot, PathRect(2), QString::fromStdString(file), "/Annual Summary.pas"))
        << "the path keeps its beginning and its last component";
    // The insets of 3 pixels on the left and 2 on the right are the margins the alias text is
    // drawn within.
    EXPECT_TRUE(ShowsCut(shot, CellRect(1, 2).adjusted(3, 0, -2, 0), alias, QString()))
        << "the alias is cut at its end";

    // A cut text reads whole in its cell's tooltip; one shown whole has none.
    const std::tuple<int, int, QString> tips[] = {
        {0, 1, ""}, {1, 1, ""}, {0, 2, QString::fromStdString(file)}, {1, 2, alias}};
    QWidget* viewport = wnd->grdItems->viewport();
    for (const auto& [col, row, tip] : tips) {
        const QPoint at =
            wnd->grdItems->visualRect(wnd->grdItems->model()->index(row - 1, col)).center();
        // A ToolTip help event is sent at the cell's centre in viewport coordinates, the same as a
        // mouse resting there would produce.
        QHelpEvent rest(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &rest);
        // When no tooltip is visible the result is the empty string, so it compares equal to an
        // empty expected tip.
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), tip) << col << "," << row;
        // The tip is hidden after each check so the next cell cannot see the previous cell's
        // tooltip.
        QToolTip::hideText();
    }
}

TEST_F(EditFavDrawTest, TheBlankRowOfAnEmptyGroupIsPlain) {
    Open({Record(0, 0, fitGroup, 1, "", "Empty")}, 1);
    // Selecting the empty group leaves the grid with one blank row, which must draw no marker,
    // picture or path.
    SelectNode("Empty");
    const QImage shot = Shot();
    EXPECT_TRUE(Plain(shot, CellRect(0, 1), Sys(TSysColor::Window)));
    EXPECT_TRUE(Plain(shot, CellRect(1, 1), Sys(TSysColor::Window)));
}

// What a screen reader hears of the grid comes from what the drawing shows, read in-process
// through Qt's accessibility (no bus).
std::string Said(QWidget* widget, QAccessible::Text what, int row = -1, int col = 0) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    // The default row of -1 reads the widget itself; any row >= 0 reads a cell, with 0 the first
    // data row.
    if (row >= 0)
        iface = iface->tableInterface()->cellAt(row, col);
    return iface->text(what).toStdString();
}

TEST_F(EditFavTest, ScreenReadersHearKindPathAndWhetherItIsMissing) {
    const std::string d = dir.path().toStdString();
    const std::string unit = MakeFile("Main.pas");
    // type is a raw record code, and said is the cell's spoken name: a kind word followed by the
    // path, or the word alone for a group.
    const struct {
        int type;
        std::string path, alias, said;
        bool missing;
    } rows[] = {
        {0, MakeFile("Sample.dpr"), "Sample", "Project " + d + "/Sample.dpr", false},
        {1, d + "/Lib.dpk", "Lib", "Library " + d + "/Lib.dpk", true},
        {2, unit, "Main", "Unit " + unit, false},
        // ANSI (Windows-1252) bytes are read out as their characters, in path and alias.
        {2, d + "/Caf\xe9.pas", "Caf\xe9", "Unit " + d + "/Caf\xc3\xa9.pas", true},
        {3, d + "/gone.txt", "Gone", "File " + d + "/gone.txt", true},
        {4, MakeFolder("Work"), "Work", "Folder " + d + "/Work", false},
        {5, "", "Docs", "Group", false},
    };
    std::vector<std::string> records;
    // Each record gets index i and number i + 1, in table order, so grid row i matches rows[i].
    for (int i = 0; i < int(std::size(rows)); ++i)
        records.push_back(Record(0, i, rows[i].type, i + 1, rows[i].path, rows[i].alias));
    Open(records, int(records.size()));

    QWidget* grid = wnd->grdItems;
    EXPECT_EQ(Said(wnd->tvGroups, QAccessible::Name), "Groups");
    EXPECT_EQ(Said(grid, QAccessible::Name), "Items");
    for (int i = 0; i < int(std::size(rows)); ++i) {
        SCOPED_TRACE(rows[i].said);
        EXPECT_EQ(Said(grid, QAccessible::Name, i), rows[i].said); // never the stored record
        EXPECT_EQ(Said(grid, QAccessible::Description, i), rows[i].missing ? "missing" : "");
        // The expected alias is the stored bytes read as Latin-1 and converted to UTF-8, the same
        // way the path's bytes are read out.
        EXPECT_EQ(Said(grid, QAccessible::Name, i, 1),
                  QString::fromLatin1(rows[i].alias.c_str()).toStdString());
    }

    QTest::keyClick(wnd->grdItems, Qt::Key_F1); // F1 in a control: the form's help topic
    // Exactly one help request must come from a single F1.
    ASSERT_EQ(modal.HelpRequests().size(), 1u);
    EXPECT_EQ(modal.HelpRequests()[0].context, 130);
}

// Accented favorites grey only when their file is missing; a letter the records' code page
// lacks (on Windows) is refused by name as it is typed, and the alias keeps the rest.
TEST_F(EditFavTest, AccentedNamesGreyOnlyWhenMissingAndKeepToTheCodePage) {
    testsupport::ExpectTheTestCodePage();
    // ansi is true for any record code page other than 65001; it decides below whether the last
    // typed letter is refused.
    const bool ansi = RecordCodePage() != 65001;
    std::vector<std::string> records;
    for (const auto& [folder, file] : testsupport::AccentedNames) {
        const std::string path =
            testsupport::MakeNamedFile(dir.path().toStdU16String(), folder, file);
        // Each accented file is listed twice, once as it is and once with "-gone" appended, a name
        // never created. Even rows are therefore present and odd rows missing, which is why i % 2
        // and i / 2 appear below.
        for (const std::string& named : {path, path + "-gone"})
            records.push_back(Record(0, int(records.size()), fitFile, int(records.size()) + 1,
                                     named, testsupport::RecordText(file)));
    }
    Open(records, int(records.size()));
    for (int i = 0; i < int(records.size()); ++i) {
        EXPECT_EQ(Said(wnd->grdItems, QAccessible::Description, i), i % 2 ? "missing" : "");
        EXPECT_EQ(Said(wnd->grdItems, QAccessible::Name, i, 1),
                  testsupport::AccentedNames[i / 2].file);
    }

    wnd->grdItems->setFocus();
    QTest::keyClick(wnd->grdItems, Qt::Key_F2);
    ASSERT_NE(Editor(), nullptr);
    // Selecting all makes the typed text replace the old alias instead of being inserted into it.
    Editor()->selectAll();
    QTest::keyClicks(Editor(), "Bericht ");
    // A key event with Key_unknown and text delivers the letter as plain text input, which
    // keyClicks cannot type by key code.
    QTest::sendKeyEvent(QTest::Click, Editor(), Qt::Key_unknown, QStringLiteral("О"),
                        Qt::NoModifier);
    EXPECT_EQ(modal.Errors().size(), ansi ? 1u : 0u);
    // The grid is flushed first so that the copy read below holds the edited alias.
    wnd->FlushGrid();
    EXPECT_EQ(TRecordView(Copy()[0]).Alias(), ansi ? "Bericht " : "Bericht О");
}

} // namespace
