#pragma once
// Interrupt arbitration and entry, for the step only (inlined into it). The sources come from the
// prepared table of the step settings: a bit that did not resolve has mask 0, so it reads as clear
// and is never written.

#include <cstddef>
#include <cstdint>

#include "app/model/interrupts.h"
#include "app/model/operands.h"
#include "app/model/simconfig.h"
#include "app/model/vars.h"

namespace simcore {

inline void Accept(int index) {
    AcceptedSource = index;
    InterruptPending = 1;
    InterruptVector = SimConfig.Sources[index].Vector;
}

[[gnu::always_inline]] inline bool EnabledSourcesCurrent() {
    if (EnabledSources.generation != SimConfig.Generation) return false;
    for (std::size_t i = 0; i < EnabledSources.watchedCount; ++i)
        if (*EnabledSources.watched[i] != EnabledSources.seen[i]) return false;
    return true;
}

// Arbitration before the fetch: nothing while EA is clear or a high-priority routine runs (nothing
// preempts it). One pass over the enabled sources: the first requesting high-priority source wins;
// otherwise the first requesting source when no routine is in service. True when one was accepted.
[[gnu::always_inline]] inline bool CheckInterrupts() {
    if (!(SimConfig.Ie->Value & 0x80) || CpuState.InServiceHigh != 0) return false;
    if (!EnabledSourcesCurrent()) RebuildEnabledSources();
    int firstRequesting = -1;
    for (const EnabledSource &source : EnabledSources.sources) {
        if (!(*source.request & source.requestMask)) continue;
        if (*source.priority & source.priorityMask) {
            Accept(source.index);
            CpuState.InServiceHigh = 1;
            return true;
        }
        if (firstRequesting < 0) firstRequesting = source.index;
    }
    if (firstRequesting < 0 || CpuState.InServiceLow != 0) return false;
    Accept(firstRequesting);
    CpuState.InServiceLow = 1;
    return true;
}

// Entry of the accepted interrupt in place of the instruction at Pc: the return address on the
// stack, Pc at the vector, the request bit cleared where the source clears it automatically.
template <bool pc16> [[gnu::always_inline]] inline void EnterInterrupt() {
    PushPc<pc16>(CpuState.Pc);
    CpuState.Pc = InterruptVector;
    InterruptPending = 0;
    if (AcceptedSource >= 0 && AcceptedSource < static_cast<int>(SimConfig.Sources.size())) {
        const SimInterruptSource &source = SimConfig.Sources[AcceptedSource];
        if (source.AutoClear == 1) {
            uint8_t &request = SfrAt(source.RequestSfr).Value;
            const uint8_t cleared = static_cast<uint8_t>(request & ~source.RequestMask);
            BeforeSfrWrite(source.RequestSfr, cleared); // a unit may read the bit (RI)
            request = cleared;
        }
    }
    AcceptedSource = -1;
}

} // namespace simcore
