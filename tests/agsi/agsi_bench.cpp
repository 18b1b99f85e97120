// The probe's host running NOPs through the Esker library while timer 1 in mode 2 clocks serial channel 0
// in mode 1 and the program sends without pause (a new byte as soon as the last has left).
#include "tests/support/agsihost/agsihost.h"

#include <benchmark/benchmark.h>

namespace {

constexpr uint32_t CKCON = 0x8E, TMOD = 0x89, TH1 = 0x8D, TL1 = 0x8B, TCON = 0x88, SCON0 = 0x98, SBUF0 = 0x99;
constexpr uint64_t Instructions = 10'000'000;

void EskerNopsWhileSerialSends(benchmark::State &state) {
    AgsiTestHost host;
    host.recording = false;
    if (!host.Load(PluginBuild::Esker) || host.Check() != 1 || host.Init("") != 1 || host.HostReset() != 1) {
        state.SkipWithError(("Esker does not start: " + host.loadError).c_str());
        return;
    }
    bool sent = false;
    uint64_t frames = 0;
    host.onVtrWrite = [&](const AgsiTestHost::VtrRecord &vtr) { sent = sent || vtr.name == "S0OUT"; };
    host.ProgramWriteSfr(CKCON, 0x17); // timer 1 every 4 clock periods, overflowing at each increment
    host.ProgramWriteSfr(TMOD, 0x20);
    host.ProgramWriteSfr(TH1, 0xFF);
    host.ProgramWriteSfr(TL1, 0xFF);
    host.ProgramWriteSfr(TCON, 0x40);
    host.ProgramWriteSfr(SCON0, 0x40);
    host.ProgramWriteSfr(SBUF0, 0x55);
    for (auto _ : state) {
        for (uint64_t i = 0; i < Instructions; ++i) {
            host.RunInstructions(1);
            if (sent) { // the program clears TI and writes the next byte
                sent = false;
                ++frames;
                host.ProgramWriteSfr(SCON0, 0x40);
                host.ProgramWriteSfr(SBUF0, 0x55);
            }
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * Instructions));
    state.counters["frames"] = static_cast<double>(frames);
    if (!host.violations.empty()) state.SkipWithError(host.violations.front().c_str());
}

BENCHMARK(EskerNopsWhileSerialSends)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
