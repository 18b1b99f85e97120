#include "app/model/simrun.h"

#include <algorithm>
#include <cstring>

#include "app/model/BreakPoints.h"
#include "app/model/accessmarks.h"
#include "app/model/interruptdue.h"
#include "app/model/periphschedule.h"
#include "app/model/sim.h"
#include "app/model/steploop.h"
#include "app/model/vars.h"

namespace {

// What a run's steps read of the program's tables, held in the run loop's locals. Taken anew after a
// step out of line, which may switch the code bank, and at each stretch end.
struct RunTables {
    simcore::CodeView Code;
    ExecutedMarksView Marks;
    CodeFlagsView Breakpoints;
    // Below this Pc the instruction's four code bytes, its executed mark and its breakpoint flag all
    // lie in their tables, so that a step reads them with one bound test. 0 in a banked project, where
    // a mark is set in the banks too.
    uint32_t InPlaceEnd;
};

RunTables CurrentRunTables() {
    RunTables tables{simcore::CurrentCode(), CurrentExecutedMarks(), CurrentSoftwareBreakpoints(), 0};
    const std::size_t fetchEnd = tables.Code.Size >= 3 ? tables.Code.Size - 3 : 0;
    if (!tables.Marks.Banked)
        tables.InPlaceEnd = static_cast<uint32_t>(
            std::min({fetchEnd, tables.Marks.Size, tables.Breakpoints.Size, std::size_t{UINT32_MAX}}));
    return tables;
}

// Marks the instruction at `pc` executed and fetches it.
[[gnu::always_inline]] inline uint32_t MarkAndFetch(const RunTables &tables, uint32_t pc) {
    if (pc < tables.InPlaceEnd) [[likely]] {
        tables.Marks.Data[pc] = 1;
        uint32_t word;
        std::memcpy(&word, tables.Code.Data + pc, 4);
        return word;
    }
    MarkExecuted(tables.Marks, pc);
    return simcore::FetchInstruction(tables.Code, pc);
}

// The breakpoint test after a step of a run, with `rareWord` read from RareStepFlags after the step.
// Without a run-to address and data breakpoints it is the software flag at Pc, whether or not one is
// set: one load, which costs less than a test of the word before it. The data test catches the units
// up to the step counters, so they take the pending counts first.
[[gnu::always_inline]] inline bool RunBreakpointHit(uint32_t rareWord, const RunTables &tables,
                                                    simcore::StepCounts &counts, uint32_t pc) {
    const uint32_t rare = rareWord & kBreakpointBits;
    if ((rare & ~uint32_t{RARE_CODE_BREAKPOINTS}) == 0) [[likely]]
        return pc < tables.InPlaceEnd ? LoadCodeBreakpointFlag(tables.Breakpoints.Data[pc]) == 1
                                      : rare != 0 && CodeBreakpointAt(tables.Breakpoints, pc);
    simcore::AddStepCounts(counts);
    return BreakpointHitBy(rare, tables.Breakpoints, pc);
}

// Each step of a run is the mark, the step and the breakpoint test. What cannot change at every step (a
// Stop request, the project closing, the bound) is looked at once per stretch of RefreshInstructions, by
// the command's stretch end. One loop per program counter width, which is fixed while a command runs
// (SimConfig), so that a step has no test of it.
template <bool pc16> void SimRunLoop(uint64_t bound, RunStretchEnd stretchEnd) {
    // Instructions the run may still execute. The refresh countdown also counts down to the bound, so
    // the loop stays as cheap as without the refresh and the bound.
    uint64_t left = bound != 0 ? bound : UINT64_MAX;
    int stretch = static_cast<int>(std::min<uint64_t>(RefreshInstructions, left));
    int refreshCountdown = stretch;
    RunTables tables = CurrentRunTables();
    simcore::StepCounts counts;
    uint32_t rareWord = RareStepFlags.load(std::memory_order_relaxed);
    // Pc in a local too: the steps move it on, and only a step out of line or the stretch end may set it
    // otherwise.
    uint32_t pc = CpuState.Pc;
    simcore::SyncRegisterBank();
    uint32_t word = MarkAndFetch(tables, pc);
    while (true) {
        if (simcore::SimStepInLoop<pc16>(rareWord, word, counts, pc)) [[unlikely]]
            tables = CurrentRunTables();
        if (--refreshCountdown == 0) [[unlikely]] {
            simcore::AddStepCounts(counts);
            CatchUpPeripherals();
            ShowAccessMarks();
            left -= static_cast<uint64_t>(stretch);
            const bool goOn = stretchEnd(left == 0);
            // The windows' edits and the stretch end may have written an SFR of a unit or of the
            // interrupt decision meanwhile.
            ScheduleAfterOutsideWrites();
            DecideInterruptsAgain();
            if (!goOn || left == 0) break;
            stretch = static_cast<int>(std::min<uint64_t>(RefreshInstructions, left));
            refreshCountdown = stretch;
            tables = CurrentRunTables();
            pc = CpuState.Pc;
            simcore::SyncRegisterBank();
        }
        // One load of the word for the breakpoint test and the next step.
        rareWord = RareStepFlags.load(std::memory_order_relaxed);
        if (RunBreakpointHit(rareWord, tables, counts, pc)) break;
        word = MarkAndFetch(tables, pc);
    }
    simcore::AddStepCounts(counts);
}

} // namespace

void SimRunSteps(uint64_t bound, RunStretchEnd stretchEnd) {
    // The peripherals catch up only when something can see them; the scope's end brings them up to date.
    PeriphScheduleScope scheduled;
    NoteCodeBreakpoints();
    if (SimConfig.Pc16)
        SimRunLoop<true>(bound, stretchEnd);
    else
        SimRunLoop<false>(bound, stretchEnd);
    ShowAccessMarks();
}
