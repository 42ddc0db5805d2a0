// A keystroke in the font picker's search: the families filtered and the popover's list rebuilt
// and laid out, on catalogues of 500, 2000 and 8000 installed families. Its peer, in the same run,
// is the toolkit's own case-insensitive filter of the same names, which does no more than find
// them. The goals: a keystroke within 5 times its peer at every size (the list's own work grows
// no faster than the search), and the 8000 catalogue's keystroke within a tenth of a 60 Hz frame
// (1.67 ms), so typing never waits for the list.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QWidget>

#include "app/views/inspector/searchable_font_picker.h"

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "bench_inspector_font_search";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

QStringList catalogue(int families) {
    QStringList names;
    for (int i = 0; i < families; ++i) names.append(QStringLiteral("Family %1 Sans").arg(i));
    return names;
}

// Two searches in turn, as a user types and deletes a letter: each one filters anew.
const QString kSearches[] = {QStringLiteral("ily 1"), QStringLiteral("ily 12")};

void BM_PopoverKeystroke(benchmark::State& state) {
    application();
    QWidget owner;
    const QStringList installed = catalogue(int(state.range(0)));
    qv::app::inspector::FontPopover popover({QStringLiteral("Family 7 Sans")}, installed, installed.front(), &owner);
    popover.show();
    std::size_t turn = 0;
    for (auto _ : state) {
        popover.searchField()->setText(kSearches[turn++ % 2]);
        popover.list()->doItemsLayout();
        benchmark::DoNotOptimize(popover.list()->model()->rowCount());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * state.range(0));
}

void BM_ToolkitFilterPeer(benchmark::State& state) {
    application();
    const QStringList installed = catalogue(int(state.range(0)));
    std::size_t turn = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(installed.filter(kSearches[turn++ % 2], Qt::CaseInsensitive).size());
    state.SetItemsProcessed(std::int64_t(state.iterations()) * state.range(0));
}

BENCHMARK(BM_PopoverKeystroke)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToolkitFilterPeer)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);

}  // namespace
