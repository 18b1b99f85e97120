/*
 * Works out, from the settings, which SFR writes make the next step take the interrupt decision.
 * PrepareInterruptDue marks IE and each source's enable, priority and request SFRs in OnWrite. It
 * collects pointers to the request SFR values for RequestWatch. It sets KeepDue to RARE_DECIDE
 * when outside a scheduled run, when a marked SFR is one the interpreter writes directly, or when
 * there are too many request SFRs to watch.
 */
#include "app/model/interruptdue.h"

#include "app/model/constants.h"
#include "app/model/simconfig.h"
#include "app/model/vars.h"

InterruptDueType InterruptDue;

namespace {

const GlobalResetEntry Reset{[] { InterruptDue = InterruptDueType{}; }};

std::size_t SfrIndex(const CpuSfrType *sfr) {
    // Pointer difference into CpuState.Sfr, the same 0..127 index that OnWrite uses.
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
    // One flag per index, so sources sharing a request SFR give a single watched entry.
    std::array<bool, 128> request{};
    due.OnWrite[SfrIndex(SimConfig.Ie)] = RARE_DECIDE;
    for (const SimInterruptSource &source : SimConfig.Sources) {
        due.OnWrite[source.EnableSfr & 0x7Fu] = RARE_DECIDE;
        due.OnWrite[source.PrioritySfr & 0x7Fu] = RARE_DECIDE;
        due.OnWrite[source.RequestSfr & 0x7Fu] = RARE_DECIDE;
        request[source.RequestSfr & 0x7Fu] = true;
    }
    bool everyStep = !scheduled;
    due.RequestCount = 0;
    for (std::size_t index = 0; index < due.OnWrite.size(); ++index) {
        if (due.OnWrite[index] != 0 && WrittenDirectly(index)) everyStep = true;
        if (!request[index]) continue;
        // A ninth distinct request SFR cannot be watched, so every step decides instead.
        if (due.RequestCount == due.Requests.size())
            everyStep = true;
        else
            due.Requests[due.RequestCount++] = &CpuState.Sfr[index].Value;
    }
    due.KeepDue = everyStep ? uint32_t{RARE_DECIDE} : 0u;
    DecideInterruptsAgain();
}
