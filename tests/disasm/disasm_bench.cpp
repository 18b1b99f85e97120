// Listing a whole code memory into the listing file: 64 KB on a 16-bit core, 1 MB on a 24-bit core.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "app/disasm/dasm390.h"
#include "app/disasm/dasm51.h"
#include "app/model/GlobalReset.h"
#include "app/model/vars.h"

namespace {

// Random bytes: every opcode occurs, with names for a few SFRs as a core description gives them.
void PrepareCode(size_t size, uint8_t architecture) {
    ResetGlobalState();
    ProjectSettings.Architecture = architecture;
    std::mt19937 random(51);
    CodeMemory.vec().resize(size);
    for (uint8_t &b : CodeMemory.vec())
        b = uint8_t(random());
    const char *names[] = {"P0", "SP", "DPL", "DPH", "PCON", "TCON", "TMOD", "TL0"};
    for (int k = 0; k < 8; ++k)
        CpuState.Sfr[k].Name = names[k];
    for (int bit = 0; bit < 8; ++bit)
        SfrAt(0xD0).Bits[bit].Name = "PSW." + std::to_string(bit);
}

void ListAndWrite(benchmark::State &state, size_t size, uint8_t architecture) {
    PrepareCode(size, architecture);
    const std::string file = (std::filesystem::temp_directory_path() / "vexo-disasm-bench.tmp").string();
    for (auto _ : state) {
        benchmark::DoNotOptimize(IsPc16Bit() ? Dasm51File(file) : Dasm390File(file));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
    std::filesystem::remove(file);
}

void BM_Listing64KB8051(benchmark::State &state) {
    ListAndWrite(state, 64 * 1024, ARCH_GARRET);
}
void BM_Listing1MB80390(benchmark::State &state) {
    ListAndWrite(state, 1024 * 1024, ARCH_FENWICK);
}

BENCHMARK(BM_Listing64KB8051)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Listing1MB80390)->Unit(benchmark::kMillisecond);

} // namespace
