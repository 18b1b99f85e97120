#include "agsi/extint.h"

#include "agsi/extintvariants.h"
#include "agsi/hostaccess.h"
#include "agsi/modeltime.h"
#include "agsi/plugin.h"
#include "agsi/sfr.h"
#include "agsi/vtr.h"

namespace agsi {

using namespace sfr;

namespace {

struct EntryState {
    bool armed = false;
};

// Kept across resets, as the pins are.
struct {
    bool busy = false;
    bool last[7] = {}; // levels of INT0, INT1, INT5 and INT6 as the last run saw them
    EntryState int3, int4;
} Ext;

struct SfrImage {
    uint8_t bytes[128] = {};
    uint8_t operator[](uint32_t sfr) const { return bytes[sfr & 0x7F]; }
    bool Has(uint32_t sfr, uint8_t mask) const { return ((*this)[sfr] & mask) != 0; }
    bool Pending(const InterruptRequest &r) const {
        return Has(r.enableSfr, r.enableMask) && Has(r.requestSfr, r.requestMask);
    }
    bool High(const InterruptRequest &r) const { return Pending(r) && Has(r.prioritySfr, r.priorityMask); }
};

SfrImage ReadImage() {
    SfrImage image;
    if (!HostCallbacks.AgsiReadMemory(AGSI_SPACE_DATA | 0x80, 128, image.bytes)) image = {};
    return image;
}

// Whether the CCEN pair of a compare/capture channel says compare (10), in any build.
bool CcenCompares(const SfrImage &image, int channel) {
    return ((image[CCEN] >> (2 * channel)) & 3) == 2;
}

// Whether a compare channel owns the flag its pin would set: only where a compare unit exists.
bool InCompare(const SfrImage &image, int channel) {
    return ExtIntVariantOf(Build).hasCompareUnit && CcenCompares(image, channel);
}

bool Competes(const SfrImage &image, const CompetingRequests &c, bool ownHigh) {
    for (const InterruptRequest &r : ownHigh ? c.highWhenHigh : c.anyWhenLow)
        if (ownHigh ? image.High(r) : image.Pending(r)) return true;
    if (!ownHigh)
        for (const InterruptRequest &r : c.highWhenLow)
            if (image.High(r)) return true;
    return false;
}

// The interrupt just entered is taken to be INT3 (INT4) when it was armed while nothing was in service and
// nothing competed. Its flag is cleared, and set again while the pin stays low (a level request); every
// build reads the CCEN pair first and, while it says compare, only skips the clearing: the setting again
// runs in every mode.
void InterruptEntry(SfrImage &image, EntryState &state, const CompetingRequests &competing, int index,
                    bool pinLow) {
    const uint8_t mask = static_cast<uint8_t>(1u << index); // EIF, EIE and EIP bit of INT3 (1) or INT4 (2)
    const uint32_t level = HostCallbacks.AgsiIsInInterrupt();
    const bool competes = Competes(image, competing, image.Has(EIP, mask));
    if (competes)
        state.armed = false;
    else if (level == 0)
        state.armed = true;
    if (!state.armed || level == 0 || !image.Has(EIE, mask) || !image.Has(EIF, mask)) return;
    if (!CcenCompares(image, index - 1)) {
        WriteSfr(EIF, 0, mask);
        HostCallbacks.AgsiUpdateWindows();
    }
    state.armed = false;
    if (pinLow) {
        WriteSfr(EIF, mask, mask);
        HostCallbacks.AgsiUpdateWindows();
    }
    image.bytes[EIF & 0x7F] = ReadSfr(EIF);
}

} // namespace

void ExtIntCallback() {
    if (OptionH || Ext.busy || ResetInProgress) return;
    ScopedSet busy(Ext.busy);
    const uint32_t pins = ReadVtr(Vtr::EXTINT);
    bool low[7], high[7];
    for (int n = 0; n < 7; ++n) {
        high[n] = (pins >> n) & 1;
        low[n] = !high[n];
    }
    const uint8_t tcon = ReadSfr(TCON) & 0xAF;
    uint8_t newTcon = tcon;
    // INT0 and INT1: level (IE := NOT pin) or falling edge (set only; the host clears it on entry).
    for (int n = 0; n < 2; ++n) {
        const uint8_t it = n ? 0x04 : 0x01, flag = n ? 0x08 : 0x02;
        if (!(tcon & it))
            newTcon = low[n] ? newTcon | flag : newTcon & ~flag;
        else if (Ext.last[n] && low[n])
            newTcon |= flag;
    }
    WriteSfrIfChanged(TCON, newTcon, tcon, 0x0A);

    SfrImage image = ReadImage();
    const uint8_t eif = image[EIF] & 0x1F;
    uint8_t newEif = low[2] ? eif | 0x01 : eif & ~0x01;
    for (int n = 3; n <= 4; ++n)
        if (!InCompare(image, n - 3)) newEif = low[n] ? newEif | (1u << (n - 2)) : newEif & ~(1u << (n - 2));
    // INT5F and INT6F latch a falling edge; only the program clears them.
    for (int n = 5; n <= 6; ++n)
        if (!InCompare(image, n - 3) && Ext.last[n] && low[n]) newEif |= 1u << (n - 2);
    WriteSfrIfChanged(EIF, newEif, eif, 0x1F);
    if (newTcon != tcon || newEif != eif) {
        HostCallbacks.AgsiUpdateWindows();
        image.bytes[EIF & 0x7F] = static_cast<uint8_t>((image[EIF] & 0xE0) | newEif);
        image.bytes[TCON & 0x7F] = static_cast<uint8_t>((image[TCON] & ~0x0A) | (newTcon & 0x0A));
    }

    const ExtIntVariant &variant = ExtIntVariantOf(Build);
    InterruptEntry(image, Ext.int3, variant.int3, 1, low[3]);
    InterruptEntry(image, Ext.int4, variant.int4, 2, low[4]);

    // No host timer is asked to call again while an INT3 or INT4 request is pending: the model has none
    // (a build's timers are the ones it registers), so it runs on its watched writes only.
    for (int n : {0, 1, 5, 6})
        Ext.last[n] = high[n];
}

} // namespace agsi
