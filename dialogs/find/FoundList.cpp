#include "FoundList.h"

#include "Canvas.h"
#include "ItemImages.h"
#include "RecordView.h"
#include "TextBytes.h"

#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {

constexpr QChar GroupSeparator(0x203A);
// Pixels around and between the parts of a row.
constexpr int Margin = 4;
constexpr int ImageGap = 6;
constexpr int GroupGap = 12;

QString Readable(std::string_view bytes) {
    return ui::ReadableText(ui::QStringFromBytes(bytes));
}

void Append(std::vector<TTextRun>& runs, TTextRun run) {
    if (run.Text.isEmpty())
        return;
    if (!runs.empty() && runs.back().Bold == run.Bold)
        runs.back().Text += run.Text;
    else
        runs.push_back(std::move(run));
}

void Append(std::vector<TTextRun>& runs, std::vector<TTextRun> more) {
    for (TTextRun& run : more)
        Append(runs, std::move(run));
}

QString Caption(const TFindCandidate& candidate) {
    return Readable(IsBlank(candidate.Alias) ? candidate.Path : candidate.Alias);
}

QString GroupPath(const TFindCandidate& candidate) {
    QString path;
    for (const std::string& group : candidate.Groups) {
        if (!path.isEmpty())
            path += QStringLiteral(" %1 ").arg(GroupSeparator);
        path += Readable(group);
    }
    return path;
}

// How much ink a text leaves drawn in a font, black on white as on a window.
qint64 Ink(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 4, metrics.height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(2, metrics.ascent()), text);
    painter.end();
    qint64 ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ink += 255 - qGray(line[x]);
    }
    return ink;
}

// Whether the bold of a font draws heavier than the font itself on a window. Under Wine the
// bold of the forms' face draws no heavier there (on a transparent image it does), and the
// matched letters would look like the others. Asked once per font.
bool BoldShows(const QFont& font) {
    static QHash<QString, bool> known;
    const QString key = font.key();
    if (const auto found = known.constFind(key); found != known.cend())
        return *found;
    QFont bold = font;
    bold.setBold(true);
    const QString sample = QStringLiteral("Wmbe");
    // Bold takes a good part more ink; a tenth is well above what hinting alone varies.
    const bool shows = Ink(bold, sample) * 10 > Ink(font, sample) * 11;
    known.insert(key, shows);
    return shows;
}

// The runs' fonts, how wide they draw and the drawing. Where the face shows no bold, a bold
// run is the plain text drawn twice a pixel apart, as systems embolden a bitmap face.
struct TRunFonts {
    QFont Normal;
    QFont Bold;
    QFontMetrics NormalMetrics;
    QFontMetrics BoldMetrics;
    bool Overstrike;

    TRunFonts(const QFont& font, const QPaintDevice* device)
        : Normal(font), Bold(font), NormalMetrics(font, device), BoldMetrics(font, device),
          Overstrike(!BoldShows(font)) {
        if (Overstrike)
            return;
        Bold.setBold(true);
        BoldMetrics = QFontMetrics(Bold, device);
    }
    // The pixels the overstrike adds to a bold run.
    int Extra(bool bold) const { return bold && Overstrike ? 1 : 0; }
    int Advance(const TTextRun& run) const {
        return (run.Bold ? BoldMetrics : NormalMetrics).horizontalAdvance(run.Text) +
               Extra(run.Bold);
    }
    int Width(const std::vector<TTextRun>& runs) const {
        int width = 0;
        for (const TTextRun& run : runs)
            width += Advance(run);
        return width;
    }
    // The text cut at its end with an ellipsis to fit `room`.
    QString Elided(const TTextRun& run, int room) const {
        return (run.Bold ? BoldMetrics : NormalMetrics)
            .elidedText(run.Text, Qt::ElideRight, room - Extra(run.Bold));
    }
    void Draw(QPainter& painter, QPoint at, const QString& text, bool bold) const {
        painter.setFont(bold ? Bold : Normal);
        painter.drawText(at, text);
        if (Extra(bold))
            painter.drawText(at + QPoint(1, 0), text);
    }
};

// Draws runs on one line of `line`, from its left or against its right edge; what does not
// fit is cut at the end with an ellipsis.
void DrawRuns(QPainter& painter, const QRect& line, const std::vector<TTextRun>& runs,
              const TRunFonts& fonts, bool alignRight) {
    const int width = fonts.Width(runs);
    int x = alignRight && width <= line.width() ? line.right() + 1 - width : line.left();
    const int baseline = line.top() + fonts.NormalMetrics.ascent();
    for (const TTextRun& run : runs) {
        const int room = line.right() + 1 - x;
        const int advance = fonts.Advance(run);
        if (advance <= room) {
            fonts.Draw(painter, QPoint(x, baseline), run.Text, run.Bold);
            x += advance;
            continue;
        }
        fonts.Draw(painter, QPoint(x, baseline), fonts.Elided(run, room), run.Bold);
        break;
    }
}

} // namespace

std::vector<TTextRun> MatchedRuns(std::string_view bytes, const std::vector<TMatchedSpan>& spans,
                                  TFindPart part, int group, std::size_t offset) {
    std::vector<TTextRun> runs;
    std::size_t at = 0; // into bytes
    const auto add = [&](std::size_t from, std::size_t to, bool bold) {
        if (from < to)
            Append(runs, {Readable(bytes.substr(from, to - from)), bold});
    };
    for (const TMatchedSpan& span : spans) {
        if (span.Part != part || span.Group != group || span.End <= offset)
            continue;
        const std::size_t begin = std::max({span.Begin, offset, offset + at}) - offset;
        const std::size_t end = std::min(span.End - offset, bytes.size());
        if (begin >= end)
            continue;
        add(at, begin, false);
        add(begin, end, true);
        at = end;
    }
    add(at, bytes.size(), false);
    return runs;
}

std::vector<TTextRun> CaptionRuns(const TFindCandidate& candidate,
                                  const std::vector<TMatchedSpan>& spans) {
    // The file name's spans are offsets into the path, which the caption then is whole.
    return IsBlank(candidate.Alias) ? MatchedRuns(candidate.Path, spans, TFindPart::FileName)
                                    : MatchedRuns(candidate.Alias, spans, TFindPart::Alias);
}

std::vector<TTextRun> GroupRuns(const TFindCandidate& candidate,
                                const std::vector<TMatchedSpan>& spans) {
    std::vector<TTextRun> runs;
    for (std::size_t g = 0; g < candidate.Groups.size(); ++g) {
        if (g > 0)
            Append(runs, {QStringLiteral(" %1 ").arg(GroupSeparator), false});
        Append(runs,
               MatchedRuns(candidate.Groups[g], spans, TFindPart::Group, static_cast<int>(g)));
    }
    return runs;
}

std::vector<TTextRun> PathRuns(const TFindCandidate& candidate,
                               const std::vector<TMatchedSpan>& spans, const QString& shown) {
    const std::size_t name = FileNameOffset(candidate.Path);
    const std::string_view tail = std::string_view(candidate.Path).substr(name);
    const QString tailText = Readable(tail);
    std::vector<TTextRun> runs;
    if (tailText.isEmpty() || !shown.endsWith(tailText)) {
        Append(runs, {shown, false});
        return runs;
    }
    Append(runs, {shown.left(shown.size() - tailText.size()), false});
    Append(runs, MatchedRuns(tail, spans, TFindPart::FileName, 0, name));
    return runs;
}

QString RunsText(const std::vector<TTextRun>& runs) {
    QString text;
    for (const TTextRun& run : runs)
        text += run.Text;
    return text;
}

TFoundListModel::TFoundListModel(const TFavoriteFinder& finder, QObject* parent)
    : QAbstractListModel(parent), FFinder(finder), FExists(finder.Candidates().size(), 0) {}

void TFoundListModel::SetFound(std::vector<int> found, std::string query) {
    beginResetModel();
    FFound = std::move(found);
    FQuery = std::move(query);
    endResetModel();
}

const TFindCandidate& TFoundListModel::Candidate(int row) const {
    return FFinder.Candidates()[static_cast<std::size_t>(FFound[static_cast<std::size_t>(row)])];
}

std::vector<TMatchedSpan> TFoundListModel::Spans(int row) const {
    return FFinder.Highlight(FFound[static_cast<std::size_t>(row)], FQuery);
}

bool TFoundListModel::Exists(int row) const {
    std::uint8_t& known = FExists[static_cast<std::size_t>(FFound[static_cast<std::size_t>(row)])];
    if (known == 0) {
        const TFindCandidate& candidate = Candidate(row);
        known = ItemExists(ItemShown(candidate.Type, candidate.Path)) ? 1 : 2;
        ++FChecks;
    }
    return known == 1;
}

int TFoundListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FFound.size());
}

QVariant TFoundListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TFindCandidate& candidate = Candidate(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return Caption(candidate);
    case Qt::ToolTipRole:
        return Readable(candidate.Path);
    case Qt::AccessibleTextRole: {
        // "alias, kind, path"; a blank alias shows the path, which is said once.
        const TItemShown shown = ItemShown(candidate.Type, candidate.Path);
        QString text =
            IsBlank(candidate.Alias) ? QString() : Readable(candidate.Alias) + QStringLiteral(", ");
        text += shown.kind;
        if (!candidate.Path.empty())
            text += QStringLiteral(", ") + Readable(candidate.Path);
        return text;
    }
    case Qt::AccessibleDescriptionRole:
        return Exists(index.row()) ? QString() : QStringLiteral("missing");
    case IdRole:
        return candidate.Id;
    case GroupPathRole:
        return GroupPath(candidate);
    default:
        return {};
    }
}

TFoundItemDelegate::TFoundItemDelegate(const TFoundListModel& model, const ui::TImageList& images,
                                       QObject* parent)
    : QStyledItemDelegate(parent), FModel(model), FImages(images) {}

QSize TFoundItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& /*index*/) const {
    // Two lines; the view gives the row its whole width.
    const int lines = 2 * option.fontMetrics.height() + 1;
    return {200, std::max(lines, FImages.Height()) + 2 * Margin};
}

void TFoundItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : nullptr;
    if (style)
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, view);
    if (!view || !index.isValid())
        return;

    const int row = index.row();
    const TFindCandidate& candidate = FModel.Candidate(row);
    const bool exists = FModel.Exists(row);
    const std::vector<TMatchedSpan> spans = FModel.Spans(row);
    const TItemShown shown = ItemShown(candidate.Type, candidate.Path);
    const QRect rect = option.rect;

    painter->save();
    ui::TCanvas canvas(*painter, *view);
    const int imageTop = rect.top() + (rect.height() - FImages.Height()) / 2;
    FImages.Draw(canvas, rect.left() + Margin, imageTop, shown.image, exists);
    if (!exists)
        FImages.Draw(canvas, rect.left() + Margin, imageTop, iiMissing);

    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                               : QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(selected ? option.palette.color(group, QPalette::HighlightedText)
                    : exists ? option.palette.color(group, QPalette::Text)
                             : ui::SysColor(option.palette, ui::TSysColor::GrayText));

    const TRunFonts fonts(option.font, painter->device());
    const int lineHeight = fonts.NormalMetrics.height();
    const int left = rect.left() + Margin + FImages.Width() + ImageGap;
    const int width = rect.right() - Margin - left + 1;
    const int top = rect.top() + (rect.height() - 2 * lineHeight - 1) / 2;

    // Line 1: the caption, and the groups against the right edge in what the caption leaves
    // (at least two fifths of the line when both are long).
    const std::vector<TTextRun> caption = CaptionRuns(candidate, spans);
    const std::vector<TTextRun> groups = GroupRuns(candidate, spans);
    int groupWidth = 0;
    if (!groups.empty())
        groupWidth = std::min(fonts.Width(groups),
                              std::max(width * 2 / 5, width - fonts.Width(caption) - GroupGap));
    const int captionWidth = groups.empty() ? width : width - groupWidth - GroupGap;
    DrawRuns(*painter, QRect(left, top, captionWidth, lineHeight), caption, fonts, false);
    if (!groups.empty())
        DrawRuns(*painter, QRect(left + width - groupWidth, top, groupWidth, lineHeight), groups,
                 fonts, true);

    // Line 2: the path shortened in its middle, room kept for the bold of the file name.
    const QString path = Readable(candidate.Path);
    const std::vector<TTextRun> whole = PathRuns(candidate, spans, path);
    const int boldExtra = fonts.Width(whole) - fonts.NormalMetrics.horizontalAdvance(path);
    const QString elided = ui::ElidePath(fonts.NormalMetrics, path, width - boldExtra);
    DrawRuns(*painter, QRect(left, top + lineHeight + 1, width, lineHeight),
             PathRuns(candidate, spans, elided), fonts, false);
    painter->restore();
}
