#pragma once
// When the step takes the interrupt decision. The decision rests on EA, on the SFRs holding enable,
// priority and request bits and on the routines in service; while none of them changes, a decision
// that accepted nothing stays the same. So a scheduled run decides only when RARE_DECIDE is set in
// StepDue: by an operand write of one of those SFRs, a catch-up of the units that changed one,
// RETI, an interrupt entry, a reset, new settings and the run's view refresh (a window may have
// written one). Outside a scheduled run, and on a core that places one of them where the
// interpreter writes directly (B, a data pointer, DPS, A, PSW, SP), every step decides.

#include <array>
#include <cstddef>
#include <cstdint>

#include "app/model/stepflags.h"

struct InterruptDueType {
    static constexpr std::size_t kMaxRequests = 8; // more request SFRs (no known core): every step decides
    uint32_t KeepDue = RARE_DECIDE;                // RARE_DECIDE while every step decides
    // Per SFR (address AND 0x7F): RARE_DECIDE where the decision reads it, for the operand write.
    std::array<uint8_t, 128> OnWrite{};
    // The values of the SFRs holding request bits: the only SFRs of the decision that the units
    // write (they set and clear their requests; enable and priority bits are the program's).
    std::size_t RequestCount = 0;
    std::array<const uint8_t *, kMaxRequests> Requests{};
};
extern InterruptDueType InterruptDue;

// Works out the SFRs of the decision from the settings; `scheduled`: inside a scheduled run.
// The next step decides.
void PrepareInterruptDue(bool scheduled);

inline void DecideInterruptsAgain() {
    StepDue |= RARE_DECIDE;
}

// Around a run of the units: the next step decides when they changed a request.
class RequestWatch {
  public:
    RequestWatch() {
        for (std::size_t i = 0; i < InterruptDue.RequestCount; ++i)
            before_[i] = *InterruptDue.Requests[i];
    }
    ~RequestWatch() {
        for (std::size_t i = 0; i < InterruptDue.RequestCount; ++i)
            if (*InterruptDue.Requests[i] != before_[i]) DecideInterruptsAgain();
    }
    RequestWatch(const RequestWatch &) = delete;
    RequestWatch &operator=(const RequestWatch &) = delete;

  private:
    std::array<uint8_t, InterruptDueType::kMaxRequests> before_;
};
