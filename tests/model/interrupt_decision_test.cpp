// A scheduled run takes the interrupt decision only when something it rests on may have changed.
// Each program changes it by one path (a unit raising a request while the program polls another
// flag with JBC, RETI with a request waiting, a priority raised inside a routine, EA and an enable
// bit toggled while a request waits, the compiled UART program); the run inside a
// PeriphScheduleScope, with nothing caught up between steps, must enter every interrupt at the
// same step as the every-step form.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/model/BuiltinCore.h"
#include "app/model/GlobalReset.h"
#include "app/model/hexfile.h"
#include "app/model/periphschedule.h"
#include "app/model/sim.h"
#include "app/model/simstep.h"
#include "app/model/vars.h"

namespace interrupt_decision_test {

namespace {

// What the program and the arbitration leave at a step boundary; the units' counts may lag in the
// scheduled form and are left out.
struct StepView {
    uint32_t pc;
    uint8_t inService;
    std::array<uint8_t, 256> iram;
    std::array<uint8_t, 7> sfr; // IE, IP, TCON, SCON, PSW, SP, A

    bool operator==(const StepView &) const = default;
};

StepView View() {
    StepView v{};
    v.pc = CpuState.Pc;
    v.inService = static_cast<uint8_t>(CpuState.InServiceLow | CpuState.InServiceHigh << 1);
    for (int i = 0; i < 256; ++i)
        v.iram[i] = CpuState.Iram[i].Value;
    const uint8_t sfrs[] = {0xA8, 0xB8, 0x88, 0x98, 0xD0, 0x81, 0xE0};
    for (std::size_t i = 0; i < v.sfr.size(); ++i)
        v.sfr[i] = SfrAt(sfrs[i]).Value;
    return v;
}

std::vector<StepView> RunSteps(const PrgMemType &code, uint64_t steps, bool scheduled) {
    ResetGlobalState();
    ProjectSettings.Architecture = ARCH_ARVEL;
    CodeMemory = code.Detached();
    ExecutedMarks.resize(CodeMemory.size());
    ApplyBuiltinCore();
    for (PeripheralIndex p : {PI_TIMER0, PI_TIMER1, PI_UART0})
        CpuState.Peripherals[p].Enabled = 1;
    SimReset();
    std::optional<PeriphScheduleScope> scope;
    if (scheduled) scope.emplace();
    std::vector<StepView> trace;
    trace.reserve(steps);
    for (uint64_t i = 0; i < steps; ++i) {
        SimStep();
        trace.push_back(View());
    }
    return trace;
}

// Code with a start at 0x40, a loop after it and the given interrupt routines.
using Routine = std::pair<uint8_t, std::initializer_list<uint8_t>>;
PrgMemType Program(std::initializer_list<uint8_t> start, std::initializer_list<uint8_t> loop,
                   std::initializer_list<Routine> routines) {
    constexpr std::size_t kStart = 0x40;
    std::vector<uint8_t> code(0x100, 0x00);
    code[0] = 0x02; // LJMP start
    code[2] = kStart;
    for (const Routine &routine : routines) {
        std::size_t at = routine.first;
        for (uint8_t b : routine.second)
            code[at++] = b;
    }
    std::size_t at = kStart;
    for (uint8_t b : start)
        code[at++] = b;
    const std::size_t loopAt = at;
    for (uint8_t b : loop)
        code[at++] = b;
    code[at] = 0x80; // SJMP loop
    code[at + 1] = static_cast<uint8_t>(loopAt - (at + 2));
    PrgMemType table;
    table.resize(code.size());
    std::copy(code.begin(), code.end(), table.begin());
    return table;
}

// Timer 0 in mode 2 overflowing every 16 counts.
#define TIMER0_FAST 0x75, 0x89, 0x02, 0x75, 0x8C, 0xF0, 0x75, 0x8A, 0xF0, 0xD2, 0x8C

std::string FixturePath(const std::string &name) {
    const std::string source = __FILE__;
    return source.substr(0, source.rfind('/')) + "/../fixtures/sdcc/" + name;
}

// Counts the steps at which an interrupt routine was entered.
std::size_t Entries(const std::vector<StepView> &trace) {
    std::size_t entries = 0;
    for (std::size_t i = 1; i < trace.size(); ++i)
        if (trace[i].inService > trace[i - 1].inService) ++entries;
    return entries;
}

TEST(InterruptDecision, ScheduledRunEntersAtTheSameSteps) {
    PrgMemType uart;
    ASSERT_TRUE(ReadHexImage(FixturePath("uart.ihx"), uart).Ok);
    const struct {
        const char *name;
        PrgMemType code;
        uint64_t steps;
    } cases[] = {
        {"unit raises TF0 while JBC polls TF1",
         Program({TIMER0_FAST, 0x75, 0xA8, 0x82}, {0x10, 0x8F, 0x00, 0x05, 0x30},
                 {{0x0B, {0x05, 0x31, 0x32}}}),
         5000},
        {"RETI of a high routine with a low request waiting",
         Program({TIMER0_FAST, 0x75, 0xB8, 0x02, 0x75, 0xA8, 0x8A}, {0x05, 0x30},
                 {{0x0B, {0xD2, 0x8F, 0x05, 0x31, 0x32}}, {0x1B, {0x05, 0x32, 0x32}}}),
         5000},
        {"priority raised inside a low routine",
         Program({TIMER0_FAST, 0x75, 0xA8, 0x8A}, {0x75, 0xB8, 0x00, 0x05, 0x30},
                 {{0x0B, {0xD2, 0x8F, 0x00, 0x75, 0xB8, 0x08, 0x00, 0x32}}, {0x1B, {0x05, 0x32, 0x32}}}),
         5000},
        {"EA and ET0 toggled while TF0 waits",
         Program({0x75, 0xA8, 0x02}, {0xD2, 0x8D, 0xB2, 0xAF, 0x00, 0xB2, 0xA9, 0x05, 0x30},
                 {{0x0B, {0x05, 0x31, 0x32}}}),
         5000},
        {"compiled UART program", uart, 60000},
    };
// The shorthand is this table's alone (the tests are compiled in batches of files).
#undef TIMER0_FAST
    for (const auto &c : cases) {
        const std::vector<StepView> everyStep = RunSteps(c.code, c.steps, false);
        const std::vector<StepView> scheduled = RunSteps(c.code, c.steps, true);
        EXPECT_GT(Entries(everyStep), 2u) << c.name;
        std::size_t first = 0;
        while (first < c.steps && everyStep[first] == scheduled[first])
            ++first;
        EXPECT_EQ(first, c.steps) << c.name << ": the forms part at step " << first;
    }
}

} // namespace

} // namespace interrupt_decision_test
