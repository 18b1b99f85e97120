// The program window on large Fenwick images (random bytes, and all NOPs: a million lines, each with
// a line table). The listing alone: building it, the text of one page, the PC line after a step;
// counters: lines, bytes held per line (counted), peak RSS. The window under the offscreen
// platform: ViewCode to the first painted frame, page down, a jump to the end and a scroll-bar drag
// (one repaint each), and RunUpdate after a step with its repaint.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QScrollBar>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "app/disasm/ProgramView.h"
#include "app/disasm/ui/PrgWindow.h"
#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "tests/platform/temp_folder.h"

namespace {

std::string AsWritten(const std::string &name) {
    return name;
}

// A Fenwick image of `size` bytes and a line record every 16 bytes into a source file of its own.
void PrepareImage(size_t size, bool nops) {
    ResetGlobalState();
    ProjectSettings.Architecture = ARCH_FENWICK;
    std::mt19937 random(390);
    CodeMemory.vec().resize(size);
    for (uint8_t &b : CodeMemory.vec())
        b = nops ? 0 : uint8_t(random());
    ExecutedMarks.resize(size);
    // Removed as the process ends.
    static const testing_support::TempFolder folder;
    const std::string source = (folder / "prgwin-bench.c").string();
    std::ofstream out(source);
    for (int n = 1; n <= 4000; ++n)
        out << "    statement_" << n << "();\n";
    ModuleTable.resize(1);
    ModuleTable[0].SourceFile = source;
    std::vector<CommentsEntryType> &records = LineRecords.vec();
    for (size_t a = size - 16; a + 16 > 0; a -= 16)
        records.push_back({uint32_t(a), 0, uint32_t(1 + (a / 16) % 4000)});
}

double PeakRssBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024.0;
}

// A new listing each time, as when the window opens (a rebuild reuses the listing's storage).
void Build(benchmark::State &state, size_t size, bool nops) {
    PrepareImage(size, nops);
    for (auto _ : state) {
        ProgramListing listing(AsWritten);
        ViewCodeListing(listing);
        state.counters["lines"] = listing.LineCount();
        state.counters["bytes_per_line"] = double(listing.LineBytes()) / listing.LineCount();
        state.counters["source_bytes"] = double(listing.SourceBytes());
    }
    state.counters["peak_rss"] = PeakRssBytes();
}

void BM_Build1MBRandom(benchmark::State &state) {
    Build(state, 1 << 20, false);
}
void BM_Build1MBNops(benchmark::State &state) {
    Build(state, 1 << 20, true);
}
void BM_Build16MBNops(benchmark::State &state) {
    Build(state, 16 << 20, true);
}

// One page of text and colours, as a view paints it, at the end of the listing.
void BM_PaintPage(benchmark::State &state) {
    PrepareImage(1 << 20, false);
    ProgramListing listing(AsWritten);
    ViewCodeListing(listing);
    const int first = listing.LineCount() - 40;
    for (auto _ : state)
        for (int i = first; i < first + 40; ++i) {
            benchmark::DoNotOptimize(listing.LineText(i));
            benchmark::DoNotOptimize(listing.TextColor(i, PrgPcLine));
        }
}

// RunUpdate after a step: the PC moves to the next listed instruction.
void BM_PcLineAfterStep(benchmark::State &state) {
    PrepareImage(1 << 20, false);
    ProgramListing listing(AsWritten);
    ViewCodeListing(listing);
    int line = 0;
    for (auto _ : state) {
        do
            line = (line + 1) % listing.LineCount();
        while (listing.IsComment(line));
        CpuState.Pc = listing.LineAddress(line);
        benchmark::DoNotOptimize(RunUpdateListing(listing));
    }
}

// ---------------------------------------------------------------------------------------------
// The window

std::unique_ptr<TPrgWindow> ShownWindow() {
    auto window = std::make_unique<TPrgWindow>();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(380, 400);
    window->show();
    QApplication::processEvents();
    return window;
}

// The frame as the user sees it: the listing and its gutter painted now.
void PaintFrame(TPrgWindow &window) {
    window.Memo()->viewport()->repaint();
    window.Gutter()->repaint();
}

void ViewCodeToFirstFrame(benchmark::State &state, bool nops) {
    PrepareImage(1 << 20, nops);
    for (auto _ : state) {
        std::unique_ptr<TPrgWindow> window = ShownWindow();
        window->ViewCode();
        PaintFrame(*window);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
void BM_WindowViewCodeRandom(benchmark::State &state) {
    ViewCodeToFirstFrame(state, false);
}
void BM_WindowViewCodeNops(benchmark::State &state) {
    ViewCodeToFirstFrame(state, true);
}

// One repaint per scroll: `next` gives the new first line from the old one.
template <class Next> void Scrolling(benchmark::State &state, Next next) {
    PrepareImage(1 << 20, false);
    std::unique_ptr<TPrgWindow> window = ShownWindow();
    window->ViewCode();
    QScrollBar *bar = window->Memo()->verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(next(bar->value(), bar->maximum(), window->Memo()->VisibleLines()));
        PaintFrame(*window);
    }
    state.counters["lines"] = window->Listing().LineCount();
}
void BM_WindowPageDown(benchmark::State &state) {
    Scrolling(state, [](int top, int last, int page) { return top + page > last ? 0 : top + page; });
}
void BM_WindowJumpToEnd(benchmark::State &state) {
    Scrolling(state, [](int top, int last, int) { return top == last ? 0 : last; });
}
// A drag of the scroll bar's thumb: a few hundred lines further on each mouse move.
void BM_WindowScrollBarDrag(benchmark::State &state) {
    Scrolling(state, [](int top, int last, int) { return top + last / 997 > last ? 0 : top + last / 997; });
}

void BM_WindowRunUpdateAfterStep(benchmark::State &state) {
    PrepareImage(1 << 20, false);
    std::unique_ptr<TPrgWindow> window = ShownWindow();
    window->ViewCode();
    const ProgramListing &listing = window->Listing();
    int line = 0;
    for (auto _ : state) {
        do
            line = (line + 1) % listing.LineCount();
        while (listing.IsComment(line));
        CpuState.Pc = listing.LineAddress(line);
        window->RunUpdate();
        PaintFrame(*window);
    }
}

BENCHMARK(BM_Build1MBRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build1MBNops)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build16MBNops)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PaintPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PcLineAfterStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowViewCodeRandom)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WindowViewCodeNops)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WindowPageDown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowJumpToEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowScrollBarDrag)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowRunUpdateAfterStep)->Unit(benchmark::kMillisecond);

} // namespace

// The application lives on main's stack, so that it ends before Qt's own static objects.
int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
