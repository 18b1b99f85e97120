#include "app/model/mdusim.h"

#include "app/model/constants.h"
#include "app/model/periphsim.h"
#include "app/model/simconfig.h"
#include "app/model/stepaccesses.h"

MduSimType MduSim;

namespace {

constexpr uint8_t kMDEF = 0x80, kMDOV = 0x40, kSLR = 0x20, kSC = 0x1F;

enum : uint8_t {
    Idle = 0,
    Div32 = 6,
    ShiftOrNormalize = 7,
    Div16 = 9,
    Mul16 = 12,
    RestartError = 13,
    AbortError = 14,
};

CpuSfrType &MdSfr(int i) {
    return *SimConfig.Md[i];
}
uint8_t &Md(int i) {
    return MdSfr(i).Value;
}
uint8_t &Arcon() {
    return SimConfig.Arcon->Value;
}

uint32_t Md32() {
    return Md(0) | (Md(1) << 8) | (Md(2) << 16) | (static_cast<uint32_t>(Md(3)) << 24);
}
void SetMd32(uint32_t value) {
    for (int i = 0; i < 4; ++i)
        Md(i) = static_cast<uint8_t>(value >> (8 * i));
}
uint16_t Md16(int low) {
    return static_cast<uint16_t>(Md(low) | (Md(low + 1) << 8));
}
void SetMd16(int low, uint16_t value) {
    Md(low) = static_cast<uint8_t>(value);
    Md(low + 1) = static_cast<uint8_t>(value >> 8);
}

void SetOverflow(bool overflow) {
    MduSim.MduOverflow = overflow;
    Arcon() = static_cast<uint8_t>(overflow ? (Arcon() | kMDOV) : (Arcon() & ~kMDOV));
}

// The write-sequence machine's table: the state reached when a register of the state carries a
// write in the step's record. Every listed register is checked in order (each write seen is taken); the last
// one that applies wins. 0xFF: not part of this state's sequence.
struct SequenceRow {
    uint8_t md[6];
    uint8_t arcon;
};
constexpr uint8_t __ = 0xFF;
constexpr SequenceRow kSequence[] = {
    /* 0 */ {{1, __, __, __, __, __}, __},
    /* 1 */ {{RestartError, 2, __, __, 10, __}, ShiftOrNormalize},
    /* 2 */ {{RestartError, __, 3, __, 8, __}, ShiftOrNormalize},
    /* 3 */ {{RestartError, __, __, 4, __, __}, ShiftOrNormalize},
    /* 4 */ {{RestartError, __, __, __, 5, __}, ShiftOrNormalize},
    /* 5 */ {{RestartError, __, __, __, __, Div32}, ShiftOrNormalize},
    /* 6 */ {{RestartError, AbortError, AbortError, AbortError, AbortError, AbortError}, ShiftOrNormalize},
    /* 7 */ {{RestartError, AbortError, AbortError, AbortError, AbortError, AbortError}, ShiftOrNormalize},
    /* 8 */ {{RestartError, __, __, __, __, Div16}, ShiftOrNormalize},
    /* 9 */ {{RestartError, AbortError, AbortError, AbortError, AbortError, AbortError}, ShiftOrNormalize},
    /* 10 */ {{RestartError, 11, __, __, __, __}, ShiftOrNormalize},
    /* 11 */ {{RestartError, __, __, __, __, Mul16}, ShiftOrNormalize},
    /* 12 */ {{RestartError, AbortError, AbortError, AbortError, AbortError, AbortError}, ShiftOrNormalize},
};

// Completion count of a normalization or shift of n places.
unsigned ShiftDoneAt(unsigned n) {
    return ((n + 1) >> 1) + 2;
}

} // namespace

void MduDiv32() {
    MduSimType &s = MduSim;
    if (s.MduCycle == 0) CpuState.MduState = 1;
    if (s.MduCycle < 17)
        ++s.MduCycle;
    else
        return;
    if (s.MduCycle != 16) return;
    CpuState.MduState = 4;
    s.MduDone = 1;
    const uint32_t dividend = Md32();
    const uint16_t divisor = Md16(4);
    if (divisor == 0) {
        SetOverflow(true);
        return;
    }
    SetMd32(dividend / divisor);
    SetMd16(4, static_cast<uint16_t>(dividend % divisor));
    SetOverflow(false);
}

void MduDiv16() {
    MduSimType &s = MduSim;
    if (s.MduCycle == 0) CpuState.MduState = 2;
    if (s.MduCycle < 9)
        ++s.MduCycle;
    else
        return;
    if (s.MduCycle != 8) return;
    CpuState.MduState = 5;
    s.MduDone = 1;
    const uint16_t dividend = Md16(0);
    const uint16_t divisor = Md16(4);
    if (divisor == 0) {
        SetOverflow(true);
        return;
    }
    SetMd16(0, static_cast<uint16_t>(dividend / divisor));
    SetMd16(4, static_cast<uint16_t>(dividend % divisor));
    SetOverflow(false);
}

void MduMul16() {
    MduSimType &s = MduSim;
    if (s.MduCycle == 0) CpuState.MduState = 3;
    if (s.MduCycle < 10)
        ++s.MduCycle;
    else
        return;
    if (s.MduCycle != 9) return;
    CpuState.MduState = 6;
    s.MduDone = 1;
    const uint32_t product = static_cast<uint32_t>(Md16(0)) * Md16(4);
    SetMd32(product);
    SetOverflow(product > 0xFFFF);
}

void MduNormalize() {
    MduSimType &s = MduSim;
    if (s.MduCycle == 0) {
        CpuState.MduState = 11;
        uint32_t value = Md32();
        unsigned shifts = 0;
        while (shifts < 32 && !(value & 0x80000000u)) {
            value <<= 1;
            ++shifts;
        }
        s.MduShiftCount = static_cast<uint16_t>(shifts);
        s.MduNoShift = shifts == 0;
        s.MduResult = value;
    }
    if (s.MduCycle == ShiftDoneAt(s.MduShiftCount)) {
        CpuState.MduState = 12;
        s.MduDone = 1;
        SetMd32(s.MduResult);
        // A zero operand gives 32 shifts, which lands in SLR.
        Arcon() = static_cast<uint8_t>(Arcon() | s.MduShiftCount);
        SetOverflow(s.MduNoShift);
    }
    if (s.MduCycle < 20) ++s.MduCycle;
}

void MduShift() {
    MduSimType &s = MduSim;
    const bool right = (Arcon() & kSLR) != 0;
    if (s.MduCycle == 0) {
        s.MduShiftCount = Arcon() & kSC;
        const uint32_t value = Md32();
        s.MduResult = right ? value >> s.MduShiftCount : value << s.MduShiftCount;
        CpuState.MduState = right ? 8 : 7;
    }
    if (s.MduCycle == ShiftDoneAt(s.MduShiftCount)) {
        s.MduDone = 1;
        SetMd32(s.MduResult);
        CpuState.MduState = right ? 10 : 9;
        Arcon() &= kMDEF | kSLR;
        s.MduOverflow = 0;
    }
    if (s.MduCycle < 20) ++s.MduCycle;
}

void MduTick() {
    MduSimType &s = MduSim;
    CpuSfrType &arcon = *SimConfig.Arcon;
    // The unit takes the step's accesses to MD0..MD5 and ARCON but leaves their marks, so a data
    // breakpoint on them still fires.
    if (TakeSfrRead(arcon)) s.MduError = 0;
    arcon.Value = static_cast<uint8_t>((arcon.Value & ~(kMDEF | kMDOV)) | (s.MduError ? kMDEF : 0) |
                                       (s.MduOverflow ? kMDOV : 0));

    const uint8_t state = s.MduSequence;
    if (state == RestartError) {
        s.MduSequence = 1;
        s.MduError = 1;
        return;
    }
    if (state == AbortError) {
        s.MduSequence = Idle;
        s.MduError = 1;
        return;
    }
    if (state > Mul16) { // cannot happen; keeps a corrupted state from indexing past the table
        s.MduSequence = Idle;
        return;
    }

    if (state == Idle) {
        s.MduError = 0;
        s.MduCycle = 0;
        s.MduDone = 0;
    } else if (state == 1) {
        s.MduCycle = 0;
        s.MduDone = 0;
    }

    // The operation's clock period comes before the checks of its state.
    int endsOnRead = -1;
    switch (state) {
    case Div32:
        MduDiv32();
        endsOnRead = 5;
        break;
    case Div16:
        MduDiv16();
        endsOnRead = 5;
        break;
    case ShiftOrNormalize:
        if (arcon.Value & kSC)
            MduShift();
        else
            MduNormalize();
        endsOnRead = 3;
        break;
    case Mul16:
        MduMul16();
        endsOnRead = 3;
        break;
    default:
        break;
    }

    const SequenceRow &row = kSequence[state];
    uint8_t next = state;
    for (int i = 0; i < 6; ++i)
        if (row.md[i] != __ && TakeSfrWrite(MdSfr(i))) next = row.md[i];
    // The counters are cleared only in states 0 and 1: a shift or normalization that an ARCON write
    // starts during an operation goes on with that operation's count.
    if (row.arcon != __ && TakeSfrWrite(arcon)) next = row.arcon;
    if (endsOnRead >= 0 && s.MduDone == 1 && TakeSfrRead(MdSfr(endsOnRead))) next = Idle;
    if (state == Idle && next == 1) CpuState.MduState = 0;
    s.MduSequence = next;
}

namespace {

// True when a tick would change nothing: no register access to take, MDEF and MDOV already show the
// error and overflow, and the state neither resets its counters nor computes (an operation that
// has run its course only waits for the result read). Accesses appear only between steps, so once
// this holds the rest of the run changes nothing.
bool MduAtRest() {
    const MduSimType &s = MduSim;
    const CpuSfrType &arcon = *SimConfig.Arcon;
    const auto accessed = [](const CpuSfrType &sfr) {
        return StepAccesses.SfrWritten == &sfr || StepAccesses.SfrRead == &sfr;
    };
    if (accessed(arcon)) return false;
    for (int i = 0; i < 6; ++i)
        if (accessed(MdSfr(i))) return false;
    const uint8_t flags = (s.MduError ? kMDEF : 0) | (s.MduOverflow ? kMDOV : 0);
    if ((arcon.Value & (kMDEF | kMDOV)) != flags) return false;
    switch (s.MduSequence) {
    case Idle:
        return s.MduError == 0 && s.MduCycle == 0 && s.MduDone == 0;
    case 1:
        return s.MduCycle == 0 && s.MduDone == 0;
    case Div32:
        return s.MduCycle >= 17;
    case Div16:
        return s.MduCycle >= 9;
    case Mul16:
        return s.MduCycle >= 10;
    case ShiftOrNormalize:
        return s.MduCycle >= 20 && s.MduCycle != ShiftDoneAt(s.MduShiftCount);
    case RestartError:
    case AbortError:
        return false;
    default:
        return s.MduSequence < Mul16; // waiting for the next operand write
    }
}

} // namespace

void MduRun(unsigned clocks) {
    for (unsigned i = 0; i < clocks; ++i) {
        if (MduAtRest()) return;
        MduTick();
    }
}

void MduReset() {
    MduSim.MduSequence = Idle;
    MduSim.MduError = 0;
    MduSim.MduCycle = 0;
    MduSim.MduDone = 0;
}

void ResetMduUnit() {
    MduSim = MduSimType{};
}
