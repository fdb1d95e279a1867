// The buddy list under presence load, offscreen: 10,000 friends, of whom 1,000 change state in one burst
// (what one read of a presence storm dispatches) or 100 change one per turn of the event loop, each
// followed by the painting that would come next; against a bare QTreeWidget with the same rows making
// the same moves (take the row, put it first or last).

// Before any Qt header: the core uses "slots" as a plain name.
#include "bench/headline.h"
#include "core/ports/event_loop.h"
#include "ui/shell/friend_tree.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/shell/qt/qt_event_loop.h"
#include "ui/shell/qt/skinned_friend_tree.h"

namespace zq::bench {
namespace {

// Two templates, Burst and OnePerTurn, drive either of two setups that offer the same Change, Turn
// and online members, so both widgets go through identical loops. Each setup builds its rows
// before the timed loop; an iteration then moves a run of friends one way and flips online, so the
// next iteration moves them back. CCollect keeps the time of each finished run under its function
// name, and main looks the times up by those names to print the figures and ratios.
constexpr int kFriends = 10000;
constexpr int kBurst = 1000;
constexpr int kPerTurn = 100;

class CForward : public IFriendTreeView {
public:
    // Null until the TreeSetup constructor body sets it; the tree takes this object by reference
    // before then, so Refresh has to tolerate having no widget.
    CSkinnedFriendTree* widget = nullptr;
    void Refresh() override {
        if (widget) widget->Refresh();
    }
};

struct TreeSetup {
    // Declaration order matters: the tree is constructed from loop and forward, and the widget,
    // which is given a pointer to the tree, is destroyed before it.
    CQtEventLoop loop;
    CForward forward;
    CFriendTree tree{loop, forward};
    CSkinnedFriendTree widget;
    bool online = false;

    TreeSetup() {
        forward.widget = &widget;
        widget.SetTree(&tree);
        widget.resize(176, 600);
        widget.show();
        std::vector<std::unique_ptr<CFriendInfo>> list;
        for (int id = 1; id <= kFriends; ++id) {
            auto r = std::make_unique<CFriendInfo>();
            r->m_userId = id;
            r->m_nickname = "friend " + std::to_string(id);
            // Spreads faces over 0..73 and marks over 0..3: friend 75 gets face 1 and mark 3.
            r->m_faceIndex = id % 74;
            r->m_memberMark = id % 4;
            list.push_back(std::move(r));
        }
        tree.AddFriendsFromList(list);
        tree.ExpandFriendGroup(CFriendTree::kExpand);
        Turn();
    }
    void Change(int id) {
        // online is the state before this pass, so false means the friend is coming online. An
        // offline pass makes a second call for the same id, and both calls are timed.
        tree.SetFriendOnline(id, online ? 0 : 1);
        if (online) tree.ApplyPendingOffline(id);
    }
    void Turn() {
        // Pending events run first, then repaint() paints at once instead of queueing an update,
        // so the painting falls inside the timed iteration.
        QApplication::processEvents();
        widget.viewport()->repaint();
    }
};

struct PlainSetup {
    QTreeWidget widget;
    QTreeWidgetItem* group = nullptr;
    bool online = false;

    PlainSetup() {
        widget.setHeaderHidden(true);
        widget.resize(176, 600);
        group = new QTreeWidgetItem(&widget, QStringList(QStringLiteral("friends")));
        for (int id = 1; id <= kFriends; ++id)
            new QTreeWidgetItem(group, QStringList(QStringLiteral("friend %1").arg(id)));
        group->setExpanded(true);
        widget.show();
        Turn();
    }
    // The same move the tree makes: online to the top, offline to the end.
    void Change(int) {
        // The id is ignored; position alone picks the row. From rows 1..10000, a burst of 1000
        // online moves leaves 9001..10000 on top in order, and the offline burst sends them back
        // to the end, restoring 1..10000. takeChild hands over the item without deleting it, so it
        // must be put back.
        QTreeWidgetItem* item = group->takeChild(online ? 0 : group->childCount() - 1);
        if (online)
            group->addChild(item);
        else
            group->insertChild(0, item);
    }
    void Turn() {
        QApplication::processEvents();
        widget.viewport()->repaint();
    }
};

template <class Setup>
void Burst(benchmark::State& state) {
    Setup s;
    for (auto _ : state) {
        for (int id = 1; id <= kBurst; ++id) s.Change(id);
        s.Turn();
        // Flipped once per pass, not per change, so all the friends of one pass move the same way.
        s.online = !s.online;
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}

template <class Setup>
void OnePerTurn(benchmark::State& state) {
    Setup s;
    for (auto _ : state) {
        for (int id = 1; id <= kPerTurn; ++id) {
            s.Change(id);
            s.Turn();
        }
        s.online = !s.online;
    }
    state.SetItemsProcessed(state.iterations() * kPerTurn);
}

void BM_TreeBurst(benchmark::State& state) { Burst<TreeSetup>(state); }
void BM_QTreeWidgetBurst(benchmark::State& state) { Burst<PlainSetup>(state); }
void BM_TreeOnePerTurn(benchmark::State& state) { OnePerTurn<TreeSetup>(state); }
void BM_QTreeWidgetOnePerTurn(benchmark::State& state) { OnePerTurn<PlainSetup>(state); }
// An even count gives as many online passes as offline ones, here three of each, so the average
// weighs both directions equally.
BENCHMARK(BM_TreeBurst)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_QTreeWidgetBurst)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_TreeOnePerTurn)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_QTreeWidgetOnePerTurn)->Unit(benchmark::kMillisecond)->Iterations(4);

class CCollect : public benchmark::ConsoleReporter {
public:
    CCollect() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // Aggregate rows and failed runs are left out. The key is the bare function name, without
        // the iteration suffix of the printed name; with repetitions the last one stays. The time
        // is in the benchmark's own unit, milliseconds for all four.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !r.error_occurred)
                m_ms[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    double Ms(const std::string& name) const {
        const auto found = m_ms.find(name);
        // A negative time passes through Ratio as -1, which Figure reports as not measured.
        return found == m_ms.end() ? -1 : found->second;
    }

private:
    std::map<std::string, double> m_ms;
};

// Below 1 means the first is faster: 6 ms against 12 ms gives 0.5.
double Ratio(double a, double b) { return a > 0 && b > 0 ? a / b : -1; }

}  // namespace
}  // namespace zq::bench

int main(int argc, char** argv) {
    using namespace zq::bench;
    // Must come before QApplication, which picks its platform plugin when constructed; a value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("friends: %d, burst: %d changes, one per turn: %d changes\n", kFriends, kBurst, kPerTurn);
    CCollect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double burst = reporter.Ms("BM_TreeBurst"), plainBurst = reporter.Ms("BM_QTreeWidgetBurst");
    const double turn = reporter.Ms("BM_TreeOnePerTurn"), plainTurn = reporter.Ms("BM_QTreeWidgetOnePerTurn");
    // A benchmark that did not run (an error, or a filter) leaves its figures unmeasured, and the run fails.
    CHeadlines headlines;
    headlines.Figure("tree_burst_ms", burst, "%.3f", "BM_TreeBurst did not run");
    headlines.Figure("qtreewidget_burst_ms", plainBurst, "%.3f", "BM_QTreeWidgetBurst did not run");
    headlines.Figure("tree_burst_vs_qtreewidget", Ratio(burst, plainBurst), "%.2f", "a burst benchmark did not run");
    // An iteration holds 100 changes, so 50 ms per iteration is reported as 0.500 ms per change,
    // painting included.
    headlines.Figure("tree_change_per_turn_ms", turn > 0 ? turn / kPerTurn : -1, "%.3f", "BM_TreeOnePerTurn did not run");
    headlines.Figure("tree_turn_vs_qtreewidget", Ratio(turn, plainTurn), "%.2f", "a per-turn benchmark did not run");
    return headlines.ExitCode();
}
