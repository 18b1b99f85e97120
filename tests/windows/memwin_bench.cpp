// The presenter side of the memory windows' RunUpdate: internal RAM, SFRs, and a full page of
// external RAM (the 64 KB compare with the shadow), each after a step changed a few bytes; and
// the cell texts of one screen, as a repaint asks for them.

#include <benchmark/benchmark.h>

#include "app/model/BreakPoints.h"
#include "app/model/GlobalReset.h"
#include "app/model/vars.h"
#include "app/windows/RamWindow.h"
#include "app/windows/SfrWindow.h"
#include "app/windows/XramWindow.h"

namespace {

// A few data breakpoints, as a debugging session has them.
void Prepare() {
    ResetGlobalState();
    for (uint8_t a = 0x20; a < 0x28; ++a)
        SetRamBreakpoint({a, 0, 1, 0, 0, 0});
    for (uint32_t a = 0x80; a < 0x88; ++a)
        SetSfrBreakpoint({a, 0, 0, 1, 0, 0});
    for (uint32_t a = 0x100; a < 0x108; ++a)
        SetXramBreakpoint({a, 0, 1, 0, 0, 0});
}

void RamRunUpdate(benchmark::State &state) {
    Prepare();
    RamWindow window;
    window.FormResize(569, 300);
    uint8_t v = 0;
    for (auto _ : state) {
        CpuState.Iram[v].Value = v;
        ++v;
        window.RunUpdate();
    }
}
BENCHMARK(RamRunUpdate);

void SfrRunUpdate(benchmark::State &state) {
    Prepare();
    SfrWindow window;
    window.FormResize(569, 300);
    uint8_t v = 0;
    for (auto _ : state) {
        SfrAt(uint8_t(0x80 | v)).Value = v;
        ++v;
        window.RunUpdate();
    }
}
BENCHMARK(SfrRunUpdate);

void XramRunUpdateFullPage(benchmark::State &state) {
    Prepare();
    XramWindow window;
    window.FormResize(650, 310);
    uint16_t v = 0;
    for (auto _ : state) {
        XdataMemory.Data[v] = uint8_t(v);
        v += 97;
        window.RunUpdate();
    }
}
BENCHMARK(XramRunUpdateFullPage);

// One screen of cells (a scroll-bar drag repaints this much per frame).
void XramScreenCells(benchmark::State &state) {
    Prepare();
    XramWindow window;
    window.FormResize(650, 310);
    int top = 0;
    for (auto _ : state) {
        for (int row = top; row < top + 16; ++row)
            for (int col = 1; col <= window.Geometry().DataColumns; ++col)
                benchmark::DoNotOptimize(window.Cell(row, col));
        top = (top + 37) % 3800;
    }
}
BENCHMARK(XramScreenCells);

} // namespace
