// The Find Favorite form: a search field over the list of the favorites that match it. The
// focus stays in the field: the keys that move through a list move the list's current row, and
// Enter opens it.
#pragma once

#include "Canvas.h"
#include "Forms.h"

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class TFavoriteFinder;
class TFoundItemDelegate;
class TFoundListModel;

class TFindFavoritesWnd : public ui::TForm {
public:
    explicit TFindFavoritesWnd(const TFavoriteFinder& finder, QWidget* parent = nullptr);
    ~TFindFavoritesWnd() override;

    QLabel* lblSearch;
    QLineEdit* edtSearch;
    QListView* lstItems;
    QLabel* lblCount;
    QPushButton* btnOpen;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

    ui::TImageList ilItems;

    TFoundListModel& Model() const { return *FModel; }
    // The id of the favorite in the current row; nothing when the list is empty.
    std::optional<int> CurrentId() const;

protected:
    void FormShow() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edtSearchChange(const QString& text);
    void lstItemsCurrentChange();
    void btnOpenClick();
    void PlaceControls();

    TFoundListModel* FModel;
    TFoundItemDelegate* FDelegate;
    // The text last filtered by, as bytes.
    std::string FQuery;
};
