/*
 * Holds the shared period counter and the helpers timed models use on it: Take turns elapsed
 * periods into whole increments, CountUp carries a counter across overflows, and the Arm functions
 * clamp a count into the host timer's range.
 */
#include "agsi/modeltime.h"

#include <cmath>

namespace agsi {

uint64_t CycleCount = 0;

uint64_t ModelClock::Take(uint32_t divisor) {
    const uint64_t now = CycleCount;
    // Example: divisor 12, remainder 5 and 31 periods elapsed give 36, so 3 increments and
    // remainder 0.
    const uint64_t elapsed = now - last + remainder;
    last = now;
    remainder = elapsed % divisor;
    return elapsed / divisor;
}

Counted CountUp(uint32_t value, uint64_t increments, uint32_t top, uint32_t reload) {
    if (increments < top - value) return {static_cast<uint32_t>(value + increments), 0};
    // Example: value 250, top 256, reload 0 and 10 increments: 6 reach top, rest 4, so value 4
    // with one overflow.
    const uint64_t rest = increments - (top - value);
    const uint64_t period = top - reload;
    return {static_cast<uint32_t>(reload + rest % period), 1 + rest / period};
}

namespace {
void Arm(HostTimer timer, uint32_t interval) {
    if (AgsiHandle h = TimerHandle(timer)) HostCallbacks.AgsiSetTimer(h, interval);
}
} // namespace

void ArmIncrements(HostTimer timer, uint64_t increments) {
    constexpr uint64_t longest = AGSI_TIMER_IDLE - 1;
    Arm(timer, static_cast<uint32_t>(increments < 1 ? 1 : increments > longest ? longest : increments));
}

void ArmPeriods(HostTimer timer, double periods) {
    double factor = HostCallbacks.AgsiGetClockFactor();
    if (!(factor > 0)) factor = 1; // also NaN
    const double states = std::floor(periods / factor);
    constexpr double longest = AGSI_TIMER_IDLE - 1;
    Arm(timer, static_cast<uint32_t>(states < 1 ? 1 : states > longest ? longest : states));
}

void ArmIdle(HostTimer timer) {
    Arm(timer, AGSI_TIMER_IDLE);
}

} // namespace agsi
