// The source window's work per change and per refresh. Gutter: the line marks of a 1 MB Fenwick
// image with a line every 16 bytes and 1000 software breakpoints (computed once per change, then
// every painted row only looks its line up). RunUpdate: the PC's line and the line colours of a
// 20 000-line file.

#include <benchmark/benchmark.h>

#include <random>

#include "app/debuginfo/DebugInfo.h"
#include "app/debuginfo/SourceView.h"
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
        UpdateActiveLine(pc + 3);
        const std::vector<LineBack> backs = LineBackgrounds(20000);
        benchmark::DoNotOptimize(backs.data());
    }
}
BENCHMARK(RunUpdate20000Lines)->Unit(benchmark::kMillisecond);

} // namespace
