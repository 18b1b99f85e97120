// Speed of the command thread's run loop (mark the address executed, one simulator step, the
// breakpoint test) on a compiled program that prints through UART 0 with timer 1 as baud
// generator while timer 0 interrupts: bare, with the breakpoint test, and with the test and the
// program's peripherals enabled. items_per_second is simulated instructions per second.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/model/BreakPoints.h"
#include "app/model/BuiltinCore.h"
#include "app/model/hexfile.h"
#include "app/model/sim.h"
#include "app/model/vars.h"

namespace {

std::string ProgramPath() {
    const std::string source = __FILE__; // tests/model/ of the source tree
    return source.substr(0, source.rfind('/')) + "/../fixtures/sdcc/uart";
}
const std::string kProgram = ProgramPath();

uint32_t DoneAddress() {
    std::ifstream map(kProgram + ".map");
    std::string line;
    while (std::getline(map, line)) {
        std::istringstream fields(line);
        std::string space, address, name;
        if (fields >> space >> address >> name && space == "C:" && name == "_done")
            return static_cast<uint32_t>(std::stoul(address, nullptr, 16));
    }
    return 0;
}

enum Loop { Bare = 0, WithBreakpointTest = 1, WithPeripherals = 2 };

void RunLoopToDone(benchmark::State &state) {
    const uint32_t done = DoneAddress();
    ResetGlobalState();
    ProjectSettings.Architecture = ARCH_ARVEL;
    if (done == 0 || !ReadHexImage(kProgram + ".ihx", CodeMemory).Ok) {
        state.SkipWithError("cannot read the program");
        return;
    }
    ExecutedMarks.resize(CodeMemory.size());
    SoftwareBreakpoints.resize(CodeMemory.size());
    ApplyBuiltinCore();
    const int loop = static_cast<int>(state.range(0));
    if (loop == WithPeripherals)
        for (PeripheralIndex p : {PI_TIMER0, PI_TIMER1, PI_UART0})
            CpuState.Peripherals[p].Enabled = 1;

    uint64_t instructions = 0;
    for (auto _ : state) {
        SimReset();
        Uart0TermBuffer.Clear();
        while (CpuState.Pc != done) {
            if (CpuState.Pc < ExecutedMarks.size()) ExecutedMarks[CpuState.Pc] = 1;
            SimStep();
            if (loop != Bare && CheckBreakpointHit()) break;
        }
        instructions += InstructionCycles;
    }
    state.SetItemsProcessed(static_cast<int64_t>(instructions));
    state.counters["instructions_per_run"] = static_cast<double>(InstructionCycles);
    state.counters["bytes_sent"] = static_cast<double>(Uart0TermBuffer.Size());
}

BENCHMARK(RunLoopToDone)
    ->ArgName("loop")
    ->Arg(Bare)
    ->Arg(WithBreakpointTest)
    ->Arg(WithPeripherals)
    ->Unit(benchmark::kMillisecond);

} // namespace
