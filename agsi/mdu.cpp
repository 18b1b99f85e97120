#include "agsi/mdu.h"

#include "agsi/hostaccess.h"
#include "agsi/modeltime.h"
#include "agsi/plugin.h"
#include "agsi/resetwrites.h"

#include <cmath>

namespace agsi {

namespace {

constexpr uint32_t MD0 = 0xF9, ARCON = 0xFF;
constexpr uint8_t SLR = 0x20, MDOV = 0x40, MDEF = 0x80;
enum : int { Idle = 0, Div32 = 6, Shift = 7, Div16 = 9, Mul = 12, Broken = 13 };
// Passes of one update: past the longest operation (D = 18) and its end, further periods change nothing.
constexpr uint64_t MaxPasses = 20;

struct {
    int s = Idle;
    int phase = 0;
    int c = 0; // clocks of the current operation so far
    int d = 0; // its last clock
    bool done = false;
    bool error = false;
    bool guard = false; // the model reads or writes its own registers
    bool busy = false;
    uint64_t last = 0;    // 64 bits: a 32-bit difference wraps after about 6 minutes at 12 MHz
    uint32_t shifted = 0; // shift and normalisation: the value taken at the first clock
    int shifts = 0;
} M;

// MD0 to MD5 and ARCON.
struct Registers {
    uint8_t md[7];
    uint32_t Md32() const { return md[0] | md[1] << 8 | md[2] << 16 | static_cast<uint32_t>(md[3]) << 24; }
    void SetMd32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            md[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    uint32_t Pair(int low) const { return md[low] | md[low + 1] << 8; }
    void SetPair(int low, uint32_t v) {
        md[low] = static_cast<uint8_t>(v);
        md[low + 1] = static_cast<uint8_t>(v >> 8);
    }
    uint8_t &Arcon() { return md[6]; }
};

int ShiftCount(const Registers &r) {
    return r.md[6] & 0x1F;
}

// Left shifts that bring bit 31 to 1; 31 for 0 (which stays 0).
int NormaliseShifts(uint32_t v) {
    if (v == 0) return 31;
    int n = 0;
    while (!(v & 0x80000000u)) {
        v <<= 1;
        ++n;
    }
    return n;
}

int LastClock(int s, const Registers &r) {
    switch (s) {
    case Div32:
        return 17;
    case Div16:
        return 9;
    case Mul:
        return 10;
    default: {
        const int n = ShiftCount(r) ? ShiftCount(r) : NormaliseShifts(r.Md32());
        return (n + 1) / 2 + 2;
    }
    }
}

int RunningPhase(int s, const Registers &r) {
    switch (s) {
    case Div32:
        return 1;
    case Div16:
        return 3;
    case Mul:
        return 5;
    default:
        return ShiftCount(r) == 0 ? 7 : r.md[6] & SLR ? 11 : 9;
    }
}

void Result(Registers &r) {
    uint8_t &arcon = r.Arcon();
    switch (M.s) {
    case Div32:
    case Div16: {
        const uint32_t divisor = r.Pair(4);
        if (divisor == 0) {
            arcon |= MDOV;
            break;
        }
        const uint32_t dividend = M.s == Div32 ? r.Md32() : r.Pair(0);
        if (M.s == Div32)
            r.SetMd32(dividend / divisor);
        else
            r.SetPair(0, dividend / divisor);
        r.SetPair(4, dividend % divisor);
        arcon &= ~MDOV;
        break;
    }
    case Mul: {
        const uint32_t product = r.Pair(0) * r.Pair(4);
        r.SetMd32(product);
        arcon = product > 0xFFFF ? arcon | MDOV : arcon & ~MDOV;
        break;
    }
    default:
        r.SetMd32(M.shifted);
        if (ShiftCount(r) == 0) {
            arcon = static_cast<uint8_t>((arcon & 0xA0) | M.shifts);
            // MDOV marks a value that was normalised already; 0 cannot be normalised.
            if (M.shifts == 0 && M.shifted != 0) arcon |= MDOV;
        } else {
            arcon &= 0xA0;
        }
    }
}

void OperationClock(Registers &r) {
    if (M.c == 0) {
        M.d = LastClock(M.s, r);
        M.phase = RunningPhase(M.s, r);
        if (M.s == Shift) {
            const uint32_t v = r.Md32();
            const int n = ShiftCount(r);
            M.shifts = n ? n : NormaliseShifts(v);
            M.shifted = n == 0 ? (v == 0 ? 0 : v << M.shifts) : r.md[6] & SLR ? v >> n : v << n;
        }
    }
    if (M.c == M.d) {
        Result(r);
        M.done = true;
        M.phase += 1;
    }
    if (M.c <= M.d) ++M.c;
}

bool Operating() {
    return M.s == Div32 || M.s == Shift || M.s == Div16 || M.s == Mul;
}

void ArmForTheRest(const Registers &r) {
    // A broken sequence shows MDEF at the next period.
    if (M.s == Broken) {
        ArmIncrements(HostTimer::Mdu, 1);
        return;
    }
    if (!Operating() || M.done) {
        ArmIdle(HostTimer::Mdu);
        return;
    }
    // From the first clock on, D is known; before it the operation starts at once.
    const int d = M.c == 0 ? LastClock(M.s, r) : M.d;
    double factor = HostCallbacks.AgsiGetClockFactor();
    if (!(factor > 0)) factor = 1;
    ArmIncrements(HostTimer::Mdu, static_cast<uint64_t>(std::ceil((d + 1 - M.c) / factor)));
}

// Moves the write sequence after the time up to the write has counted under the old state.
void Written(int (*next)(int)) {
    if (OptionH || M.guard) return;
    MduCallback();
    const int was = M.s;
    M.s = next(M.s);
    // A new operation counts its clocks from 0, also when no period passed since the last one ended.
    if (M.s != was && Operating()) {
        M.c = 0;
        M.done = false;
    }
    MduCallback();
}

void ResultRead(bool md5) {
    if (OptionH || M.guard) return;
    MduCallback();
    const bool ends = md5 ? M.s == Div32 || M.s == Div16 : M.s == Shift || M.s == Mul;
    if (ends && M.done) {
        M.s = Idle;
        M.error = false;
    }
    MduCallback();
}

} // namespace

void MduCallback() {
    if (OptionH || M.busy || ResetInProgress) return;
    ScopedSet busy(M.busy);
    Registers r{}, read{};
    {
        ScopedSet guard(M.guard);
        for (uint32_t i = 0; i < 7; ++i)
            r.md[i] = ReadSfr(MD0 + i);
    }
    read = r;
    const uint64_t now = CycleCount;
    const uint64_t elapsed = now - M.last;
    for (uint64_t pass = 0; pass < elapsed && pass < MaxPasses; ++pass) {
        switch (M.s) {
        case Idle:
            M.c = 0;
            M.done = false;
            break;
        case 1:
        case 10:
            M.phase = 0;
            break;
        case Div32:
        case Shift:
        case Div16:
        case Mul:
            OperationClock(r);
            break;
        case Broken:
            M.error = true;
            M.s = Idle;
            break;
        default:
            break;
        }
    }
    r.Arcon() = M.error ? r.Arcon() | MDEF : r.Arcon() & ~MDEF;
    {
        ScopedSet guard(M.guard);
        for (uint32_t i = 0; i < 7; ++i)
            WriteSfrIfChanged(MD0 + i, r.md[i], read.md[i]);
    }
    M.last = now;
    ArmForTheRest(r);
}

void Md0WriteWatch() {
    Written([](int s) { return s == 0 ? 1 : Broken; });
}
void Md1WriteWatch() {
    Written([](int s) { return s == 1 ? 2 : s == 10 ? 11 : Broken; });
}
void Md2WriteWatch() {
    Written([](int s) { return s == 2 ? 3 : Broken; });
}
void Md3WriteWatch() {
    Written([](int s) { return s == 3 ? 4 : Broken; });
}
void Md4WriteWatch() {
    Written([](int s) { return s == 1 ? 10 : s == 2 ? 8 : s == 4 ? 5 : Broken; });
}
void Md5WriteWatch() {
    Written([](int s) { return s == 5 ? Div32 : s == 8 ? Div16 : s == 11 ? Mul : s; });
}
void ArconWriteWatch() {
    Written([](int) { return static_cast<int>(Shift); });
}
void Md3ReadWatch() {
    ResultRead(false);
}
void Md5ReadWatch() {
    ResultRead(true);
}

void MduStateReset() {
    {
        ScopedSet guard(M.guard);
        for (uint32_t i = 0; i < 7; ++i)
            ResetSfr(MD0 + i, 0);
    }
    M.error = M.done = false;
    M.s = Idle;
    M.phase = M.c = M.d = 0;
    M.last = 0; // the clock model's reset has just set CycleCount to 0
    ArmIdle(HostTimer::Mdu);
}

int MduPhase() {
    return M.phase;
}

int MduSequenceState() {
    return M.s;
}

} // namespace agsi
