#include "agsi/watchdog.h"

#include "agsi/hostaccess.h"
#include "agsi/modeltime.h"
#include "agsi/plugin.h"
#include "agsi/resetwrites.h"
#include "agsi/sfr.h"

#include <algorithm>

namespace agsi {

using namespace sfr;

namespace {

constexpr uint8_t RWT = 0x01, EWT = 0x02, WTRF = 0x04, WDIF = 0x08;

struct {
    uint64_t interruptCounter = 0, resetCounter = 0;
    uint64_t last = 0; // 64 bits: a 32-bit difference wraps after about 6 minutes at 12 MHz
    bool busy = false;
    bool armed = false, open = false; // timed access
    bool ownWrite = false;
    bool resetPending = false; // the host has not yet run the reset the watchdog asked for
    uint64_t resets = 0;       // resets so far: a reset run inside the callback leaves nothing to write back
} W;

uint64_t TimeOut(uint8_t ckcon) {
    return uint64_t{1} << (17 + 3 * (ckcon >> 6));
}

// A write of WDCON by the plug-in itself: the protection lets it through. The mark is cleared after the
// write also where the host ran no watch for it.
void OwnWrite(uint8_t value, uint8_t mask) {
    W.ownWrite = true;
    WriteSfr(WDCON, value, mask);
    W.ownWrite = false;
}

// The time-out or the reset time, whichever comes first, counted from `now`.
void ArmToNextEvent(uint64_t timeOut, uint64_t now) {
    W.last = now;
    ArmPeriods(HostTimer::Watchdog,
               static_cast<double>(std::min(timeOut - W.interruptCounter, timeOut + 512 - W.resetCounter)));
}

} // namespace

void TimedAccessWatch() {
    if (OptionH) return;
    const uint8_t ta = ReadSfr(TA);
    if (ta == 0xAA) {
        W.armed = true;
    } else if (ta == 0x55 && W.armed) {
        W.armed = false;
        W.open = true;
    }
}

// Under "-h" the timed access never opens, so the program cannot write WDCON (the undo still runs).
void WdconWriteWatch() {
    uint32_t written = 0, previous = 0;
    HostCallbacks.AgsiReadSFR(WDCON, &written, &previous, 0xFF);
    // The plug-in's own write is let through before the timed access is looked at, so an open sequence
    // is kept for the program's write and never used up by the plug-in's.
    if (W.ownWrite) {
        W.ownWrite = false;
    } else if (W.open) {
        W.open = false;
        if (written & RWT) {
            // The restart counts from this write: the time before it must not reach the next update.
            W.interruptCounter = W.resetCounter = 0;
            W.last = CycleCount;
            OwnWrite(0, RWT);
        }
    } else {
        OwnWrite(static_cast<uint8_t>(previous), 0xFF);
    }
    WatchdogCallback();
}

// The watchdog always runs: WDIF is set at every time-out whatever EWT says; EWT decides only the reset.
void WatchdogCallback() {
    if (OptionH || W.busy) return;
    ScopedSet busy(W.busy);
    const uint8_t wdcon = ReadSfr(WDCON) & 0x0F, ckcon = ReadSfr(CKCON) & 0xC0;
    const uint64_t now = CycleCount;
    W.interruptCounter += now - W.last;
    W.resetCounter += now - W.last;
    const uint64_t timeOut = TimeOut(ckcon), resetTime = timeOut + 512;
    uint8_t updated = wdcon;
    if (W.interruptCounter >= timeOut) {
        W.interruptCounter = 0;
        updated |= WDIF;
    }
    if (W.resetCounter >= resetTime) {
        W.resetCounter = 0;
        if (wdcon & EWT) {
            const uint64_t resets = W.resets;
            HostCallbacks.AgsiExecuteCommand("RESET");
            // A host that reset at once has written the reset's WDCON := 0 and times already: WTRF follows,
            // and nothing from before the reset is written back.
            if (W.resets != resets) {
                OwnWrite(WTRF, WTRF);
                ArmToNextEvent(TimeOut(ReadSfr(CKCON) & 0xC0), CycleCount);
                return;
            }
            updated |= WTRF;
            W.resetPending = true;
        }
    }
    // Mask 0x0F: the program's bits 7:4, read away above, stay as they are.
    if (updated != wdcon) OwnWrite(updated, 0x0F);
    ArmToNextEvent(timeOut, now);
}

// Counters, TA, the own-write flag, WDCON and CKCON only: an open timed-access sequence stays open. The
// count starts from the reset at the next run of the callback (the WDCON write's watch runs it).
void WatchdogStateReset() {
    W.interruptCounter = W.resetCounter = 0;
    W.last = 0; // the clock model's reset has just set CycleCount to 0
    ++W.resets;
    ResetSfr(TA, 0);
    W.ownWrite = true;
    ResetSfr(WDCON, 0);
    // Guards against losing WTRF where the host runs the watchdog's reset only after the command returned.
    if (W.resetPending) {
        W.ownWrite = true;
        ResetSfr(WDCON, WTRF, WTRF);
    }
    W.resetPending = false;
    W.ownWrite = false;
    ResetSfr(CKCON, 0, 0xC0);
}

void MarkWdconOwnWrite() {
    W.ownWrite = true;
}

bool WdconOwnWriteMarked() {
    return W.ownWrite;
}

uint64_t WatchdogPeriodsToTimeOut() {
    const uint64_t t = TimeOut(ReadSfr(CKCON) & 0xC0);
    return t > W.interruptCounter ? t - W.interruptCounter : 0;
}

uint64_t WatchdogPeriodsToReset() {
    const uint64_t t = TimeOut(ReadSfr(CKCON) & 0xC0) + 512;
    return t > W.resetCounter ? t - W.resetCounter : 0;
}

} // namespace agsi
