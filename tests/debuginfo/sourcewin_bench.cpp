// The source window's work per change and per refresh. Gutter: the line marks of a 1 MB Fenwick
// image with a line every 16 bytes and 1000 software breakpoints (computed once per change, then
// every painted row only looks its line up). RunUpdate: the PC's line and the line colours of a
// 20 000-line file. Watch windows: the legacy grid rebuilt after a command with 100 watches and a
// 1000-element array unfolded; a 65 535-element array unfolded in either window (rows and their texts).

#include <benchmark/benchmark.h>

#include <random>

#include "app/debuginfo/DebugInfo.h"
#include "app/debuginfo/LegacyWatch.h"
#include "app/debuginfo/SourceView.h"
#include "app/debuginfo/WatchDebugList.h"
#include "app/debuginfo/WatchText.h"
#include "app/model/BreakPoints.h"
#include "app/model/GlobalReset.h"
#include "app/model/vars.h"

namespace {

// A code image of `size` bytes whose module 0 has a line every `step` bytes.
void Prepare(std::size_t size, std::uint32_t step) {
    ResetGlobalState();
    ProjectSettings.Architecture = ARCH_FENWICK;
    CodeMemory.resize(size);
    LineMap.resize(size);
    ExecutedMarks.resize(size);
    SoftwareBreakpoints.resize(size);
    OpcodeBreakpoints.resize(size);
    for (std::uint32_t a = 0, line = 1; a < size; a += step, ++line) {
        LineMap[a] = {0, line, 1};
        LineRecords.push_back({a, 0, line});
        ExecutedMarks[a] = line % 3 == 0;
    }
    SortLineRecords(LineRecords);
}

void GutterMarks1MbWith1000Breakpoints(benchmark::State &state) {
    Prepare(std::size_t(1) << 20, 16);
    std::mt19937 random(390);
    for (int i = 0; i < 1000; ++i)
        SetCodeBreakpointFlag(SoftwareBreakpoints, random() % (1u << 20), true);
    PcBreakpoint = {1, 0x4000};
    for (auto _ : state) {
        const SourceLineMarks marks = ComputeSourceLineMarks(0);
        benchmark::DoNotOptimize(marks.Software.data());
    }
}
BENCHMARK(GutterMarks1MbWith1000Breakpoints)->Unit(benchmark::kMillisecond);

void RunUpdate20000Lines(benchmark::State &state) {
    Prepare(20000 * 8, 8);
    ShownModule = 0;
    HighlightLine = 12345;
    std::uint32_t pc = 0;
    for (auto _ : state) {
        pc = (pc + 7919 * 8) % (20000 * 8);
        UpdateActiveLine(pc + 3, [](int) { return true; });
        const std::vector<LineBack> backs = LineBackgrounds(20000);
        benchmark::DoNotOptimize(backs.data());
    }
}
BENCHMARK(RunUpdate20000Lines)->Unit(benchmark::kMillisecond);

// One module whose array type 0 has `count` unsigned ints in external RAM.
void PrepareLegacy(std::uint32_t count) {
    ResetGlobalState();
    ProjectSettings.FileType = FT_CDB;
    XdataMemory.Data.assign(0x10000, 0);
    DebugModuleType module;
    module.Name = "bench";
    module.Arrays = {{{count}, T_UINT, 0}};
    ModuleTable = {module};
}

void LegacyGrid100WatchesAnd1000Elements(benchmark::State &state) {
    PrepareLegacy(1000);
    for (std::uint32_t i = 0; i < 100; ++i)
        AddLegacyWatch(0, {"w" + std::to_string(i), 0x100 + 2 * i, MS_XDATA, T_UINT, 0, 0}, false);
    AddLegacyWatch(0, {"table", 0x1000, MS_XDATA, T_ARRAYS, 0, 0}, false);
    BuildLegacyWatchRows();
    if (!ToggleLegacyRow(101)) state.SkipWithError("the array did not unfold");
    std::size_t rows = 0;
    for (auto _ : state) {
        const std::vector<LegacyWatchRow> grid = BuildLegacyWatchRows();
        rows = grid.size();
        benchmark::DoNotOptimize(grid.data());
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(LegacyGrid100WatchesAnd1000Elements)->Unit(benchmark::kMillisecond);

void LegacyUnfold65535Elements(benchmark::State &state) {
    std::size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PrepareLegacy(65535);
        AddLegacyWatch(0, {"big", 0, MS_XDATA, T_ARRAYS, 0, 0}, false);
        BuildLegacyWatchRows();
        state.ResumeTiming();
        ToggleLegacyRow(1);
        const std::vector<LegacyWatchRow> grid = BuildLegacyWatchRows();
        rows = grid.size();
        benchmark::DoNotOptimize(grid.data());
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(LegacyUnfold65535Elements)->Unit(benchmark::kMillisecond);

void DefaultUnfold65535Elements(benchmark::State &state) {
    std::size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetGlobalState();
        XdataMemory.Data.assign(0x10000, 0);
        DebugModules = {{"MAIN", {}}};
        DebugArrayTypes = {{65535, T_UCHAR, 0}};
        AddWatchDebugSymbol(DebugSymbolType{"big", 0, T_ARRAYS, 0, MS_XDATA, 0, 0, 0}, false);
        state.ResumeTiming();
        ToggleWatchExpansion(0);
        for (const WatchType &row : WatchDebugList) {
            const WatchCells cells = WatchDebugCells(row, '.');
            benchmark::DoNotOptimize(cells.Value.data());
        }
        rows = WatchDebugList.size();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(DefaultUnfold65535Elements)->Unit(benchmark::kMillisecond);

} // namespace
