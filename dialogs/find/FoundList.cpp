#include "FoundList.h"

#include "Canvas.h"
#include "ItemImages.h"
#include "RecordView.h"
#include "TextBytes.h"

#include <QFontMetrics>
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

// The runs' fonts and how wide they draw.
struct TRunFonts {
    QFont Normal;
    QFont Bold;
    QFontMetrics NormalMetrics;
    QFontMetrics BoldMetrics;

    TRunFonts(const QFont& font, const QPaintDevice* device)
        : Normal(font), Bold(Emboldened(font)), NormalMetrics(Normal, device),
          BoldMetrics(Bold, device) {}
    static QFont Emboldened(QFont font) {
        font.setBold(true);
        return font;
    }
    const QFontMetrics& Metrics(bool bold) const { return bold ? BoldMetrics : NormalMetrics; }
    int Width(const std::vector<TTextRun>& runs) const {
        int width = 0;
        for (const TTextRun& run : runs)
            width += Metrics(run.Bold).horizontalAdvance(run.Text);
        return width;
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
        const QFontMetrics& metrics = fonts.Metrics(run.Bold);
        const int room = line.right() + 1 - x;
        const int advance = metrics.horizontalAdvance(run.Text);
        painter.setFont(run.Bold ? fonts.Bold : fonts.Normal);
        if (advance <= room) {
            painter.drawText(QPoint(x, baseline), run.Text);
            x += advance;
            continue;
        }
        painter.drawText(QPoint(x, baseline), metrics.elidedText(run.Text, Qt::ElideRight, room));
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
