#include "app/model/interruptdue.h"

#include "app/model/constants.h"
#include "app/model/simconfig.h"
#include "app/model/vars.h"

InterruptDueType InterruptDue;

namespace {

const GlobalResetEntry Reset{[] { InterruptDue = InterruptDueType{}; }};

std::size_t SfrIndex(const CpuSfrType *sfr) {
    return static_cast<std::size_t>(sfr - CpuState.Sfr);
}

// The SFRs the interpreter writes without an operand write, which would not set RARE_DECIDE.
bool WrittenDirectly(std::size_t index) {
    for (const CpuSfrType *sfr : {SimConfig.Acc, SimConfig.Psw, SimConfig.Sp})
        if (SfrIndex(sfr) == index) return true;
    for (uint8_t address :
         {SfrAddrB, SfrAddrDPS, SfrAddrDPL, SfrAddrDPH, SfrAddrDPX, SfrAddrDPL1, SfrAddrDPH1, SfrAddrDPX1})
        if ((address & 0x7Fu) == index) return true;
    return false;
}

} // namespace

void PrepareInterruptDue(bool scheduled) {
    InterruptDueType &due = InterruptDue;
    due.OnWrite.fill(0);
    const auto add = [&due](std::size_t index) { due.OnWrite[index] = RARE_DECIDE; };
    add(SfrIndex(SimConfig.Ie));
    for (const SimInterruptSource &source : SimConfig.Sources) {
        add(source.EnableSfr & 0x7Fu);
        add(source.PrioritySfr & 0x7Fu);
        add(source.RequestSfr & 0x7Fu);
    }
    due.SfrCount = 0;
    bool everyStep = !scheduled;
    for (std::size_t index = 0; index < due.OnWrite.size(); ++index) {
        if (due.OnWrite[index] == 0) continue;
        if (WrittenDirectly(index) || due.SfrCount == due.Sfrs.size()) everyStep = true;
        if (due.SfrCount < due.Sfrs.size()) due.Sfrs[due.SfrCount++] = &CpuState.Sfr[index].Value;
    }
    due.KeepDue = everyStep ? uint32_t{RARE_DECIDE} : 0u;
    DecideInterruptsAgain();
}
