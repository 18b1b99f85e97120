// The probe's host running NOPs through the Esker library: while timer 1 in mode 2 clocks serial channel 0
// in mode 1 and the program sends without pause (a new byte as soon as the last has left); and while the
// compare unit compares on four channels, the watchdog runs and the program starts an MDU operation every
// 100 instructions.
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

void EskerNopsWhileComparingWithWatchdogAndMdu(benchmark::State &state) {
    constexpr uint32_t IE = 0xA8, T2CON = 0xC8, CCEN = 0xCE, MD0 = 0xF9, MD1 = 0xFA, MD3 = 0xFC, MD4 = 0xFD,
                       MD5 = 0xFE, EIF = 0x91;
    constexpr uint32_t Low[4] = {0xCA, 0xC2, 0xC4, 0xC6}, High[4] = {0xCB, 0xC3, 0xC5, 0xC7};
    AgsiTestHost host;
    host.recording = false;
    if (!host.Load(PluginBuild::Esker) || host.Check() != 1 || host.Init("") != 1 || host.HostReset() != 1) {
        state.SkipWithError(("Esker does not start: " + host.loadError).c_str());
        return;
    }
    for (int n = 0; n < 4; ++n) { // matches spread over the count
        host.ProgramWriteSfr(Low[n], 0x00);
        host.ProgramWriteSfr(High[n], static_cast<uint8_t>(0x10 + 0x30 * n));
    }
    host.ProgramWriteSfr(CCEN, 0xAA);
    host.ProgramWriteSfr(IE, 0x20);
    host.ProgramWriteSfr(T2CON, 0x81); // every 12 periods
    uint64_t products = 0, matches = 0;
    for (auto _ : state) {
        for (uint64_t i = 0; i < Instructions; i += 100) {
            host.RunInstructions(100);
            products += host.ProgramReadSfr(MD3) == 0 && host.Sfr(MD0) == 0x10; // 0x0004 x 0x0004
            host.ProgramWriteSfr(MD0, 0x04);
            host.ProgramWriteSfr(MD4, 0x04);
            host.ProgramWriteSfr(MD1, 0x00);
            host.ProgramWriteSfr(MD5, 0x00);
            if (host.Sfr(EIF) & 0x1E) {
                ++matches;
                host.ProgramWriteSfr(EIF, 0x00);
            }
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * Instructions));
    state.counters["products"] = static_cast<double>(products);
    state.counters["matches"] = static_cast<double>(matches);
    if (!host.violations.empty()) state.SkipWithError(host.violations.front().c_str());
}

BENCHMARK(EskerNopsWhileComparingWithWatchdogAndMdu)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
