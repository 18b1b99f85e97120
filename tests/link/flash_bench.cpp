// Flash programming against qlbsim's chip over its socket: 64 KB programmed and verified with firmware
// 3.05 (fast blocks) and 3.04 (all but the last byte by the board), and 32 KB byte by byte (3.03). The
// bars: under 2 s for each 64 KB run, under 30 s for the byte-by-byte one.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include "app/link/FlashEngine.h"
#include "app/link/FlashProgramming.h"
#include "app/link/emul.h"
#include "app/model/BreakPoints.h"
#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "tests/support/qlbsim/qlbsim_process.h"

namespace {

enum Opt { PROGRAM = 6, VERIFY = 7 };

void FlashProject(const qlbsim::QlbsimProcess &board, uint32_t size) {
    ::setenv("VEXO_QLB_SOCKET", board.socketPath().c_str(), 1);
    ResetGlobalState();
    InstallFlashSteps();
    board::LoadFlashDevices(FlashDevices, VEXO_SOURCE_DATA_DIR "/FLASH");
    SelectFlashDevice("SST39SF010A");
    ProjectSettings.ProjectOpen = 1;
    ProjectSettings.TargetType = 1;
    ProjectSettings.QlbInterface = QI_USB;
    ProjectSettings.CpuInterface = CI_JTAG;
    ProjectSettings.Architecture = ARCH_ARVEL;
    ProjectSettings.ClkFreq = 25;
    ProjectSettings.FlashEnable = 1;
    ProjectSettings.FlashOptions[PROGRAM] = ProjectSettings.FlashOptions[VERIFY] = 1;
    std::mt19937 random(51);
    CodeMemory = PrgMemType();
    CodeMemory.resize(size);
    for (size_t i = 0; i < CodeMemory.size(); ++i)
        CodeMemory[i] = uint8_t(random());
    OpcodeBreakpoints = BooleanTableType();
    OpcodeBreakpoints.resize(CodeMemory.size());
}

// The session start programs and verifies the image; each round on a fresh (erased) chip.
void BM_FlashProgramAndVerify(benchmark::State &state, const char *version, uint32_t size) {
    for (auto _ : state) {
        state.PauseTiming();
        qlbsim::QlbsimProcess board({"--version", version, "--flash", "BF:B5:17"});
        FlashProject(board, size);
        state.ResumeTiming();
        const bool connected = TargetConnect();
        state.PauseTiming();
        const bool verified = connected && FlashSequenceVerified() && !FlashSequenceFailed();
        TargetClose();
        ResetGlobalState();
        state.ResumeTiming();
        if (!verified) {
            state.SkipWithError("not programmed and verified");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
BENCHMARK_CAPTURE(BM_FlashProgramAndVerify, fast_3_05_64KB, "3.05", 0x10000u)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FlashProgramAndVerify, last_byte_3_04_64KB, "3.04", 0x10000u)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FlashProgramAndVerify, byte_by_byte_3_03_32KB, "3.03", 0x8000u)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
