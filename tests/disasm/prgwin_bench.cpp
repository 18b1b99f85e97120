// The program window's listing on large Fenwick images: building it (random bytes, and all NOPs,
// a million lines, each with a line table), the text of one page, and the PC line after a step.
// Counters: lines, bytes held per line (counted), peak RSS.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "app/disasm/ProgramView.h"
#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/vars.h"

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
    const std::string source = (std::filesystem::temp_directory_path() / "vexo-prgwin-bench.c").string();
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

BENCHMARK(BM_Build1MBRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build1MBNops)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build16MBNops)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PaintPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PcLineAfterStep)->Unit(benchmark::kMicrosecond);

} // namespace
