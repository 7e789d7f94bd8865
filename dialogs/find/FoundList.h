// The list of the Find Favorite picker: a model over the finder's matches and a delegate that
// draws each as two lines (alias and group path, then the path) with the matched characters
// in bold; and the texts both are made of.
#pragma once

#include "FavFind.h"

#include <QAbstractListModel>
#include <QString>
#include <QStyledItemDelegate>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class TImageList;
}

// A piece of a shown text, bold when it holds matched characters.
struct TTextRun {
    QString Text;
    bool Bold = false;
    bool operator==(const TTextRun&) const = default;
};

// The readable runs of bytes, which are the part `part` (group `group`) of a candidate from
// byte `offset` on: split at the edges of the spans of that part, so the byte offsets of the
// spans never have to be mapped into the text. Adjacent runs differ in weight.
std::vector<TTextRun> MatchedRuns(std::string_view bytes, const std::vector<TMatchedSpan>& spans,
                                  TFindPart part, int group = 0, std::size_t offset = 0);
// What the first line starts with: the alias, or the path when the alias is blank (as the
// menu shows it).
std::vector<TTextRun> CaptionRuns(const TFindCandidate& candidate,
                                  const std::vector<TMatchedSpan>& spans);
// The groups, outermost first, joined with " › ".
std::vector<TTextRun> GroupRuns(const TFindCandidate& candidate,
                                const std::vector<TMatchedSpan>& spans);
// The path as shown (maybe shortened): the file name's matches in bold when `shown` still ends
// with the whole file name, else all of it plain.
std::vector<TTextRun> PathRuns(const TFindCandidate& candidate,
                               const std::vector<TMatchedSpan>& spans, const QString& shown);
// The runs' texts joined.
QString RunsText(const std::vector<TTextRun>& runs);

// The matches of the finder, best first, as rows. Reset on every filter; what a row's target
// is (there or missing) is asked of the file system only when the row is drawn or read, once
// per favorite while the list lives.
class TFoundListModel : public QAbstractListModel {
public:
    enum Role : int {
        IdRole = Qt::UserRole, // int: the favorite's id
        GroupPathRole,         // QString: the groups joined with " › "
    };

    explicit TFoundListModel(const TFavoriteFinder& finder, QObject* parent = nullptr);

    const TFavoriteFinder& Finder() const { return FFinder; }
    // Shows the candidates `found` (indexes into the finder's candidates) as the matches of
    // `query` (bytes as typed).
    void SetFound(std::vector<int> found, std::string query);
    const std::vector<int>& Found() const { return FFound; }
    const std::string& Query() const { return FQuery; }

    const TFindCandidate& Candidate(int row) const;
    std::vector<TMatchedSpan> Spans(int row) const;
    bool Exists(int row) const;
    // How many favorites had their target looked for so far.
    int ExistenceChecks() const { return FChecks; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const TFavoriteFinder& FFinder;
    std::vector<int> FFound;
    std::string FQuery;
    // Per candidate: 0 not looked for yet, 1 there, 2 missing.
    mutable std::vector<std::uint8_t> FExists;
    mutable int FChecks = 0;
};

// Draws a row of TFoundListModel: the kind's picture (greyed, with the cross when missing),
// the caption and the group path on the first line, the path shortened in its middle on the
// second, missing favorites in grey text.
class TFoundItemDelegate : public QStyledItemDelegate {
public:
    TFoundItemDelegate(const TFoundListModel& model, const ui::TImageList& images,
                       QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const TFoundListModel& FModel;
    const ui::TImageList& FImages;
};
