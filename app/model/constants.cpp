#include "app/model/constants.h"

#include "app/model/VexoTypes.h"

std::atomic<bool> ReopenProjectRequest{false};
std::atomic<bool> StatusPollEnabled{false};
std::atomic<bool> StatusPollBusy{false};
std::atomic<bool> CheckThreadEnabled{false};
std::atomic<bool> CheckThreadRunning{false};
std::atomic<bool> FlashLogOpen{false};

std::atomic<bool> SfrWinOpen{false}, RamWinOpen{false}, XramWinOpen{false}, PrgWinOpen{false};
std::atomic<bool> Port0WinOpen{false}, Port1WinOpen{false}, Port2WinOpen{false}, Port3WinOpen{false};
std::atomic<bool> Timer0WinOpen{false}, Timer1WinOpen{false}, Timer2WinOpen{false}, CCUnitWinOpen{false};
std::atomic<bool> Uart0WinOpen{false}, Uart0TermOpen{false}, Uart1WinOpen{false}, Uart1TermOpen{false};
std::atomic<bool> BreakWinOpen{false}, RamEditOpen{false}, XramEditOpen{false}, SfrEditOpen{false};
std::atomic<bool> IntWinOpen{false}, TraceWinOpen{false}, SourceWinOpen{false}, SymbolWinOpen{false};
std::atomic<bool> WatchWinOpen{false}, SettingsWinOpen{false}, MDUWinOpen{false};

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

// Start values; ResetSfrAddresses restores them.
uint8_t SfrAddrP0 = 0x80, SfrAddrSP = 0x81, SfrAddrDPL = 0x82, SfrAddrDPH = 0x83, SfrAddrDPL1 = 0x84,
        SfrAddrDPH1 = 0x85, SfrAddrDPS = 0x86, SfrAddrPCON = 0x87, SfrAddrTCON = 0x88, SfrAddrTMOD = 0x89,
        SfrAddrTL0 = 0x8A, SfrAddrTL1 = 0x8B, SfrAddrTH0 = 0x8C, SfrAddrTH1 = 0x8D, SfrAddrCKCON = 0x8E,
        SfrAddrP1 = 0x90, SfrAddrEIF = 0x91, SfrAddrWTST = 0x92, SfrAddrDPX = 0x93, SfrAddrDPX1 = 0x95,
        SfrAddrSCON = 0x98, SfrAddrSBUF = 0x99, SfrAddrP2 = 0xA0, SfrAddrIE = 0xA8, SfrAddrP3 = 0xB0,
        SfrAddrIP = 0xB8, SfrAddrPSW = 0xD0, SfrAddrACC = 0xE0, SfrAddrMXAX = 0xEA, SfrAddrB = 0xF0,
        SfrAddrMD0 = 0xF9, SfrAddrMD1 = 0xFA, SfrAddrMD2 = 0xFB, SfrAddrMD3 = 0xFC, SfrAddrMD4 = 0xFD,
        SfrAddrMD5 = 0xFE, SfrAddrARCON = 0xFF;

void ResetSfrAddresses() {
    SfrAddrP0 = 0x80;
    SfrAddrSP = 0x81;
    SfrAddrDPL = 0x82;
    SfrAddrDPH = 0x83;
    SfrAddrDPL1 = 0x84;
    SfrAddrDPH1 = 0x85;
    SfrAddrDPS = 0x86;
    SfrAddrPCON = 0x87;
    SfrAddrTCON = 0x88;
    SfrAddrTMOD = 0x89;
    SfrAddrTL0 = 0x8A;
    SfrAddrTL1 = 0x8B;
    SfrAddrTH0 = 0x8C;
    SfrAddrTH1 = 0x8D;
    SfrAddrCKCON = 0x8E;
    SfrAddrP1 = 0x90;
    SfrAddrEIF = 0x91;
    SfrAddrWTST = 0x92;
    SfrAddrDPX = 0x93;
    SfrAddrDPX1 = 0x95;
    SfrAddrSCON = 0x98;
    SfrAddrSBUF = 0x99;
    SfrAddrP2 = 0xA0;
    SfrAddrIE = 0xA8;
    SfrAddrP3 = 0xB0;
    SfrAddrIP = 0xB8;
    SfrAddrPSW = 0xD0;
    SfrAddrACC = 0xE0;
    SfrAddrMXAX = 0xEA;
    SfrAddrB = 0xF0;
    SfrAddrMD0 = 0xF9;
    SfrAddrMD1 = 0xFA;
    SfrAddrMD2 = 0xFB;
    SfrAddrMD3 = 0xFC;
    SfrAddrMD4 = 0xFD;
    SfrAddrMD5 = 0xFE;
    SfrAddrARCON = 0xFF;
}

void ResetConstants() {
    for (auto *flag : {&ReopenProjectRequest, &StatusPollEnabled,  &StatusPollBusy,
                       &CheckThreadEnabled,   &CheckThreadRunning, &FlashLogOpen,
                       &SfrWinOpen,           &RamWinOpen,         &XramWinOpen,
                       &PrgWinOpen,           &Port0WinOpen,       &Port1WinOpen,
                       &Port2WinOpen,         &Port3WinOpen,       &Timer0WinOpen,
                       &Timer1WinOpen,        &Timer2WinOpen,      &CCUnitWinOpen,
                       &Uart0WinOpen,         &Uart0TermOpen,      &Uart1WinOpen,
                       &Uart1TermOpen,        &BreakWinOpen,       &RamEditOpen,
                       &XramEditOpen,         &SfrEditOpen,        &IntWinOpen,
                       &TraceWinOpen,         &SourceWinOpen,      &SymbolWinOpen,
                       &WatchWinOpen,         &SettingsWinOpen,    &MDUWinOpen})
        flag->store(false);
    ResetSfrAddresses();
}
