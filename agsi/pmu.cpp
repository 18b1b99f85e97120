#include "agsi/pmu.h"

#include "agsi/hostaccess.h"
#include "agsi/plugin.h"
#include "agsi/sfr.h"

namespace agsi {

namespace {
constexpr uint8_t HIP = 0x40, LIP = 0x20;
bool CallRequested = false;
} // namespace

void PmuCallback() {
    if (OptionH) return;
    CallRequested = ReadSfr(sfr::IE) & 0x80;
    const uint8_t status = ReadSfr(sfr::STATUS) & (HIP | LIP);
    const uint32_t level = HostCallbacks.AgsiIsInInterrupt();
    if (level == 2 && !(status & HIP))
        WriteSfr(sfr::STATUS, HIP, HIP | LIP);
    else if (level == 1 && !(status & LIP))
        WriteSfr(sfr::STATUS, LIP, HIP | LIP);
    else if (level == 0 && status)
        WriteSfr(sfr::STATUS, 0, HIP | LIP);
}

void PmuServeRequest() {
    if (CallRequested) PmuCallback();
}

} // namespace agsi
