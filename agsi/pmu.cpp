#include "agsi/pmu.h"

#include "agsi/hostaccess.h"
#include "agsi/plugin.h"
#include "agsi/sfr.h"

namespace agsi {

namespace {
constexpr uint8_t HIP = 0x40, LIP = 0x20;
} // namespace

void PmuCallback() {
    if (OptionH) return;
    // No host timer is asked to call again while EA is set: the unit has none (a build's timers are the
    // ones it registers), so STATUS follows the interrupt level at its watched writes.
    const uint8_t status = ReadSfr(sfr::STATUS) & (HIP | LIP);
    const uint32_t level = HostCallbacks.AgsiIsInInterrupt();
    if (level == 2 && !(status & HIP))
        WriteSfr(sfr::STATUS, HIP, HIP | LIP);
    else if (level == 1 && !(status & LIP))
        WriteSfr(sfr::STATUS, LIP, HIP | LIP);
    else if (level == 0 && status)
        WriteSfr(sfr::STATUS, 0, HIP | LIP);
}

} // namespace agsi
