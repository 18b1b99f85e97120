// Speed of the driver against the simulated board served in-process: the upload and first code read of
// a 64 KB program with firmware 3.05 (goal: under 1 s), and one step with the register block read again
// (goal: under 20 ms).

#include <benchmark/benchmark.h>

#include "tests/agdi/board_server.h"
#include "tests/support/qlbsim/core_target.h"

namespace {

void UploadAndFirstCodeRead64K(benchmark::State &state) {
    agditest::BoardServer server;
    auto host = agditest::LoadedHost("8051", "-U1 -C1");
    std::vector<uint8_t> program(0x10000);
    for (size_t i = 0; i < program.size(); ++i)
        program[i] = uint8_t(i * 13);
    for (auto _ : state) {
        state.PauseTiming();
        host->connect();
        state.ResumeTiming();
        for (uint32_t at = 0; at < program.size(); at += 256)
            host->write(0xFF000000 | at, program.data() + at, 256, 3);
        uint8_t first[16];
        host->read(0xFF000000, first, sizeof first);
        benchmark::DoNotOptimize(first[0]);
        state.PauseTiming();
        host->end();
        state.ResumeTiming();
    }
}
BENCHMARK(UploadAndFirstCodeRead64K)->Unit(benchmark::kMillisecond);

void StepWithRegisterBlock(benchmark::State &state) {
    agditest::BoardServer server({}, std::make_unique<qlbsim::CoreTarget>(1));
    auto host = agditest::LoadedHost("8051", "-U1");
    host->connect();
    const uint8_t loop[] = {0x00, 0x05, 0x30, 0x80, 0xFB}; // NOP; INC 30h; SJMP 0000
    host->write(0xFF000000, loop, sizeof loop, 3);
    for (auto _ : state) {
        host->GoStep(2, 1, nullptr);
        host->refreshPane();
    }
    host->end();
}
BENCHMARK(StepWithRegisterBlock)->Unit(benchmark::kMillisecond);

} // namespace
