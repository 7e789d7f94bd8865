// The Find Favorite picker over 10,000 favorites: opening it (made and shown with the empty
// query, its visible rows painted), and each keystroke of a query typed one key at a time into
// the shown picker, from the key to the list filtered, laid out and painted.
#include "BenchRecords.h"
#include "FavFind.h"
#include "FindFavoritesWnd.h"
#include "FoundList.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Counts the rows drawn, so a measurement that painted nothing is not taken for a fast one.
class TCountingDelegate : public TFoundItemDelegate {
public:
    using TFoundItemDelegate::TFoundItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        ++Painted;
        TFoundItemDelegate::paint(painter, option, index);
    }
    mutable int Painted = 0;
};

// 10,000 favorites in 50 groups, the 20 most recent known.
struct TFixture {
    TFavoriteItems Items;
    std::vector<int> Recent;
    std::unique_ptr<TFavoriteFinder> Finder;
    TFixture() {
        bench::Load(Items, bench::MakeRecords(10050, 50));
        for (int id = 9000; id > 8980; --id)
            Recent.push_back(id);
        Finder = std::make_unique<TFavoriteFinder>(Items);
        Finder->SetRecent(Recent);
    }
};

TFixture& Fixture() {
    static TFixture fixture;
    return fixture;
}

// The picker as FindFavorite makes it, with a delegate that counts.
struct TPicker {
    TFindFavoritesWnd Wnd;
    TCountingDelegate Delegate;
    explicit TPicker(const TFavoriteFinder& finder)
        : Wnd(finder), Delegate(Wnd.Model(), Wnd.ilItems) {
        Wnd.lstItems->setItemDelegate(&Delegate);
    }
    ~TPicker() { Wnd.lstItems->setItemDelegate(nullptr); }
    // Lets the view lay itself out and paint what changed; false when no row was painted.
    bool Settle() {
        Delegate.Painted = 0;
        QApplication::processEvents();
        return Delegate.Painted > 0 || Wnd.Model().rowCount() == 0;
    }
};

void Key(QWidget& field, QChar c) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&field, &press);
    QApplication::sendEvent(&field, &release);
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Made, shown with the empty query and painted; freeing it is not timed. With the argument 1
// the finder is made from the collection first, as a command that opens the picker does.
void BM_OpenPicker(benchmark::State& state) {
    TFixture& fixture = Fixture();
    for (auto _ : state) {
        const auto start = Clock::now();
        std::unique_ptr<TFavoriteFinder> own;
        if (state.range(0) == 1) {
            own = std::make_unique<TFavoriteFinder>(fixture.Items);
            own->SetRecent(fixture.Recent);
        }
        auto picker = std::make_unique<TPicker>(own ? *own : *fixture.Finder);
        picker->Wnd.show();
        const bool painted = picker->Settle();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!painted)
            state.SkipWithError("no row painted");
        state.counters["rows"] = picker->Wnd.Model().rowCount();
        state.counters["targets_looked_for"] = picker->Wnd.Model().ExistenceChecks();
        picker->Wnd.hide();
        picker.reset();
    }
}
BENCHMARK(BM_OpenPicker)
    ->ArgName("with_finder")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

// One favorite after another typed as "unit1234" into a freshly opened picker: each key's time
// from the key event to the list painted; the counters give the median and the worst of all
// keystrokes, and the median of each of the eight.
void BM_PickerKeystroke(benchmark::State& state) {
    const TFavoriteFinder& finder = *Fixture().Finder;
    const QString query = QStringLiteral("unit1234");
    std::vector<double> all;
    std::array<std::vector<double>, 8> byKey;
    for (auto _ : state) {
        state.PauseTiming();
        auto picker = std::make_unique<TPicker>(finder);
        picker->Wnd.show();
        picker->Settle();
        state.ResumeTiming();
        Clock::duration spent{};
        for (qsizetype k = 0; k < query.size(); ++k) {
            const auto start = Clock::now();
            Key(*picker->Wnd.edtSearch, query[k]);
            const bool painted = picker->Settle();
            const Clock::duration one = Clock::now() - start;
            spent += one;
            all.push_back(Ms(one));
            byKey[static_cast<std::size_t>(k)].push_back(Ms(one));
            if (!painted)
                state.SkipWithError("no row painted");
        }
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
        state.PauseTiming();
        state.counters["rows_left"] = picker->Wnd.Model().rowCount();
        picker->Wnd.hide();
        picker.reset();
        state.ResumeTiming();
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["key_median_ms"] = median(all);
    state.counters["key_worst_ms"] = all.empty() ? 0.0 : *std::max_element(all.begin(), all.end());
    for (std::size_t k = 0; k < byKey.size(); ++k)
        state.counters["key" + std::to_string(k + 1) + "_ms"] = median(byKey[k]);
}
BENCHMARK(BM_PickerKeystroke)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
