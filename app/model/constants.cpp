#include "app/model/constants.h"

#include "app/model/RestoreStart.h"
#include "app/model/VexoTypes.h"

ModelFlagsType ModelFlags;
SfrAddressesType SfrAddresses;

namespace {

// Intel MCS-51 machine cycles per opcode (row = high nibble); the undefined 0xA5 counts one.
constexpr OpcodeTable kMachineCycles = {
    1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 0_
    2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 1_
    2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 2_
    2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 3_
    2, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 4_
    2, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 5_
    2, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 6_
    2, 2, 2, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 7_
    2, 2, 2, 2, 4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, // 8_
    2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 9_
    2, 2, 1, 2, 4, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, // A_
    2, 2, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, // B_
    2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // C_
    2, 2, 1, 1, 1, 2, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, // D_
    2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // E_
    2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // F_
};

constexpr OpcodeTable Times12(const OpcodeTable &cycles) {
    OpcodeTable t{};
    for (int op = 0; op < 256; ++op)
        t[op] = static_cast<uint8_t>(cycles[op] * 12);
    return t;
}

constexpr bool IsAjmpOrAcall(int op) {
    return (op & 0x0F) == 0x01;
}

// Hollin: Garret plus one at every AJMP/ACALL and two at LCALL.
constexpr OpcodeTable HollinFrom(const OpcodeTable &garret) {
    OpcodeTable t = garret;
    for (int op = 0; op < 256; ++op)
        if (IsAjmpOrAcall(op)) ++t[op];
    t[0x12] += 2;
    return t;
}

// Fenwick: Arvel plus one at every AJMP/ACALL, LJMP, RET and RETI, and two at LCALL.
constexpr OpcodeTable FenwickFrom(const OpcodeTable &arvel) {
    OpcodeTable t = arvel;
    for (int op = 0; op < 256; ++op)
        if (IsAjmpOrAcall(op)) ++t[op];
    ++t[0x02];
    ++t[0x22];
    ++t[0x32];
    t[0x12] += 2;
    return t;
}

// Instructions with a longer code address on 24-bit cores.
constexpr OpcodeTable Length24From(const OpcodeTable &length16) {
    OpcodeTable t = length16;
    for (int op = 0; op < 256; ++op)
        if (IsAjmpOrAcall(op)) t[op] = 3;
    t[0x02] = 4;
    t[0x12] = 4;
    t[0x90] = 4;
    return t;
}

constexpr OpcodeTable ClassTable() {
    OpcodeTable t{};
    for (int op = 0; op < 256; ++op) {
        if ((op & 0x1F) == 0x11 || op == 0x12)
            t[op] = OC_CALL;
        else if ((op & 0x1F) == 0x01 || op == 0x02 || op == 0x80)
            t[op] = OC_JUMP;
        else if (op == 0x22 || op == 0x32)
            t[op] = OC_RETURN;
        else if (op == 0x10 || op == 0x20 || op == 0x30 || op == 0x40 || op == 0x50 || op == 0x60 ||
                 op == 0x70 || op == 0x73 || (op >= 0xB4 && op <= 0xBF) || op == 0xD5 ||
                 (op >= 0xD8 && op <= 0xDF))
            t[op] = OC_BRANCH;
    }
    return t;
}

constexpr OpcodeTable kLength16 = {
    1, 2, 3, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 0_
    3, 2, 3, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 1_
    3, 2, 1, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 2_
    3, 2, 1, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 3_
    2, 2, 2, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 4_
    2, 2, 2, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 5_
    2, 2, 2, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 6_
    2, 2, 2, 1, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, // 7_
    2, 2, 2, 1, 1, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, // 8_
    3, 2, 2, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 9_
    2, 2, 2, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, // A_
    2, 2, 2, 1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, // B_
    2, 2, 2, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // C_
    2, 2, 2, 1, 1, 3, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, // D_
    1, 2, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // E_
    1, 2, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // F_
};

constexpr OpcodeTable kGarret = {
    1, 3, 4, 1, 2, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 3, // 0_
    4, 6, 6, 1, 2, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 3, // 1_
    4, 3, 4, 1, 2, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // 2_
    4, 6, 4, 1, 2, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // 3_
    2, 3, 4, 4, 2, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // 4_
    2, 6, 4, 4, 2, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // 5_
    3, 3, 4, 4, 2, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // 6_
    3, 6, 3, 3, 2, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // 7_
    3, 3, 3, 4, 5, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // 8_
    3, 6, 4, 4, 2, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // 9_
    3, 3, 3, 1, 4, 1, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, // A_
    3, 6, 4, 1, 4, 5, 5, 5, 4, 4, 4, 4, 4, 4, 4, 4, // B_
    4, 3, 4, 1, 1, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // C_
    2, 6, 4, 1, 4, 5, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, // D_
    2, 3, 3, 3, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, // E_
    3, 6, 4, 4, 2, 2, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // F_
};

constexpr OpcodeTable kArvel = {
    1, 3, 4, 1, 1, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // 0_
    5, 4, 4, 1, 1, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // 1_
    5, 3, 4, 1, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, // 2_
    5, 4, 4, 1, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, // 3_
    3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, // 4_
    3, 4, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, // 5_
    4, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, // 6_
    4, 4, 2, 5, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, // 7_
    3, 3, 2, 4, 6, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // 8_
    3, 4, 3, 5, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, // 9_
    2, 3, 2, 1, 2, 1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, // A_
    2, 4, 3, 1, 4, 5, 5, 5, 4, 4, 4, 4, 4, 4, 4, 4, // B_
    3, 3, 3, 1, 1, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, // C_
    2, 4, 3, 1, 3, 5, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, // D_
    2, 3, 3, 3, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, // E_
    3, 4, 4, 4, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, // F_
};

} // namespace

constinit const OpcodeTable Clocks80C51 = Times12(kMachineCycles);
constinit const OpcodeTable ClocksGarret = kGarret;
constinit const OpcodeTable ClocksArvel = kArvel;
constinit const OpcodeTable ClocksHollin = HollinFrom(kGarret);
constinit const OpcodeTable ClocksFenwick = FenwickFrom(kArvel);
constinit const OpcodeTable InstrLength16 = kLength16;
constinit const OpcodeTable InstrLength24 = Length24From(kLength16);
constinit const OpcodeTable OpcodeClass = ClassTable();

void ResetSfrAddresses() {
    SfrAddresses = SfrAddressesType{};
}

void ResetConstants() {
    RestoreStart(ModelFlags);
    ResetSfrAddresses();
}
