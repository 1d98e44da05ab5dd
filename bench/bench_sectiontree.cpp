// The order in which a project's section tree is built (SectionsCore::TreeOrder)
// at several sizes, so that growth shows: flat (N top sections), two levels
// (N/2 top sections with one child each) and deep (chains of 10 levels), in the
// query order of the tree (by parent, then position). items_per_second should
// stay about the same as N grows.
//
//   BM_TreeFlat/N, BM_TreeTwoLevels/N, BM_TreeDeep/N
#include "main/data/Sections.Core.h"

#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

// Rows sorted as the query gives them: by parent id, then by id.
QList<TTSec> Sorted(QList<TTSec> rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TTSec& a, const TTSec& b) { return a.IdParent < b.IdParent; });
    return rows;
}

QList<TTSec> Make(int n, int depth) {
    QList<TTSec> rows;
    for (int i = 1; i <= n; ++i) {
        TTSec r;
        r.Id = i;
        // Chains of `depth` sections: the first of each chain at the top.
        r.IdParent = (i - 1) % depth == 0 ? 0 : i - 1;
        r.Titulo = QStringLiteral("Sección %1").arg(i);
        rows << r;
    }
    return Sorted(rows);
}

void Run(benchmark::State& state, int depth) {
    const QList<TTSec> rows = Make(static_cast<int>(state.range(0)), depth);
    size_t placed = 0;
    for (auto _ : state) {
        const auto order = SectionsCore::TreeOrder(rows);
        placed = order.size();
        benchmark::DoNotOptimize(order.data());
    }
    if (placed != static_cast<size_t>(rows.size())) state.SkipWithError("rows missing from the tree");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(placed));
}

void BM_TreeFlat(benchmark::State& state) {
    Run(state, 1);
}
void BM_TreeTwoLevels(benchmark::State& state) {
    Run(state, 2);
}
void BM_TreeDeep(benchmark::State& state) {
    Run(state, 10);
}

BENCHMARK(BM_TreeFlat)->Arg(1000)->Arg(8000)->Arg(64000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeTwoLevels)->Arg(1000)->Arg(8000)->Arg(64000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeDeep)->Arg(1000)->Arg(8000)->Arg(64000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
