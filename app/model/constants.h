/*
 * Each group of mutable globals lives in one record with an inline reference per member, so
 * callers keep using the plain names while a reset restores the whole record at once. The
 * references bind once to the members. Assigning a fresh record, as ResetSfrAddresses does,
 * changes what they read without rebinding them. The opcode tables are indexed by the fetched
 * opcode byte: each step adds a clock count to a period counter and an instruction length to the
 * program counter. The key arrays give the text names of the feature and peripheral entries, by
 * index.
 */
#pragma once
// Initialised globals of the model: flags, version texts, key tables, the per-opcode tables and
// the SFR address variables.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

// Flags shared between the main window and the command threads (hence atomic), then the open flag
// of every window; all false at start. One record, so that one statement restores them. The settings
// dialog's flag is apart: its OK closes the project while the dialog stays open, so a close keeps it.
struct ModelFlagsType {
    std::atomic<bool> ReopenProjectRequest{false};
    std::atomic<bool> StatusPollEnabled{false};
    std::atomic<bool> StatusPollBusy{false};
    std::atomic<bool> CheckThreadEnabled{false};
    std::atomic<bool> CheckThreadRunning{false};
    std::atomic<bool> FlashLogOpen{false};
    std::atomic<bool> SfrWinOpen{false};
    std::atomic<bool> RamWinOpen{false};
    std::atomic<bool> XramWinOpen{false};
    std::atomic<bool> PrgWinOpen{false};
    std::atomic<bool> Port0WinOpen{false};
    std::atomic<bool> Port1WinOpen{false};
    std::atomic<bool> Port2WinOpen{false};
    std::atomic<bool> Port3WinOpen{false};
    std::atomic<bool> Timer0WinOpen{false};
    std::atomic<bool> Timer1WinOpen{false};
    std::atomic<bool> Timer2WinOpen{false};
    std::atomic<bool> CCUnitWinOpen{false};
    std::atomic<bool> Uart0WinOpen{false};
    std::atomic<bool> Uart0TermOpen{false};
    std::atomic<bool> Uart1WinOpen{false};
    std::atomic<bool> Uart1TermOpen{false};
    std::atomic<bool> BreakWinOpen{false};
    std::atomic<bool> RamEditOpen{false};
    std::atomic<bool> XramEditOpen{false};
    std::atomic<bool> SfrEditOpen{false};
    std::atomic<bool> IntWinOpen{false};
    std::atomic<bool> TraceWinOpen{false};
    std::atomic<bool> SourceWinOpen{false};
    std::atomic<bool> SymbolWinOpen{false};
    std::atomic<bool> WatchWinOpen{false};
    std::atomic<bool> MDUWinOpen{false};
};
// Both are defined in constants.cpp and restored there through reset entries. SettingsWinOpen has
// its own entry of kind Program, so restoring ModelFlags leaves it alone.
extern ModelFlagsType ModelFlags;
extern std::atomic<bool> SettingsWinOpen;

// An inline variable is one object shared by every file. Writing ReopenProjectRequest writes the
// member of ModelFlags, so restoring the record also clears what these names read.
inline std::atomic<bool> &ReopenProjectRequest = ModelFlags.ReopenProjectRequest;
inline std::atomic<bool> &StatusPollEnabled = ModelFlags.StatusPollEnabled;
inline std::atomic<bool> &StatusPollBusy = ModelFlags.StatusPollBusy;
inline std::atomic<bool> &CheckThreadEnabled = ModelFlags.CheckThreadEnabled;
inline std::atomic<bool> &CheckThreadRunning = ModelFlags.CheckThreadRunning;
inline std::atomic<bool> &FlashLogOpen = ModelFlags.FlashLogOpen;
// Window-open flags, one per window.
inline std::atomic<bool> &SfrWinOpen = ModelFlags.SfrWinOpen;
inline std::atomic<bool> &RamWinOpen = ModelFlags.RamWinOpen;
inline std::atomic<bool> &XramWinOpen = ModelFlags.XramWinOpen;
inline std::atomic<bool> &PrgWinOpen = ModelFlags.PrgWinOpen;
inline std::atomic<bool> &Port0WinOpen = ModelFlags.Port0WinOpen;
inline std::atomic<bool> &Port1WinOpen = ModelFlags.Port1WinOpen;
inline std::atomic<bool> &Port2WinOpen = ModelFlags.Port2WinOpen;
inline std::atomic<bool> &Port3WinOpen = ModelFlags.Port3WinOpen;
inline std::atomic<bool> &Timer0WinOpen = ModelFlags.Timer0WinOpen;
inline std::atomic<bool> &Timer1WinOpen = ModelFlags.Timer1WinOpen;
inline std::atomic<bool> &Timer2WinOpen = ModelFlags.Timer2WinOpen;
inline std::atomic<bool> &CCUnitWinOpen = ModelFlags.CCUnitWinOpen;
inline std::atomic<bool> &Uart0WinOpen = ModelFlags.Uart0WinOpen;
inline std::atomic<bool> &Uart0TermOpen = ModelFlags.Uart0TermOpen;
inline std::atomic<bool> &Uart1WinOpen = ModelFlags.Uart1WinOpen;
inline std::atomic<bool> &Uart1TermOpen = ModelFlags.Uart1TermOpen;
inline std::atomic<bool> &BreakWinOpen = ModelFlags.BreakWinOpen;
inline std::atomic<bool> &RamEditOpen = ModelFlags.RamEditOpen;
inline std::atomic<bool> &XramEditOpen = ModelFlags.XramEditOpen;
inline std::atomic<bool> &SfrEditOpen = ModelFlags.SfrEditOpen;
inline std::atomic<bool> &IntWinOpen = ModelFlags.IntWinOpen;
inline std::atomic<bool> &TraceWinOpen = ModelFlags.TraceWinOpen;
inline std::atomic<bool> &SourceWinOpen = ModelFlags.SourceWinOpen;
inline std::atomic<bool> &SymbolWinOpen = ModelFlags.SymbolWinOpen;
inline std::atomic<bool> &WatchWinOpen = ModelFlags.WatchWinOpen;
inline std::atomic<bool> &MDUWinOpen = ModelFlags.MDUWinOpen;

struct RgbColor {
    uint8_t Red;
    uint8_t Green;
    uint8_t Blue;
};
// Each channel is one byte. The two grids hold the same value, but each constant is set on its
// own.
inline constexpr RgbColor SfrGridColor{0xFF, 0xFF, 0xF8};
inline constexpr RgbColor MemoryGridColor{0xFF, 0xFF, 0xF8};

// Unlike the constexpr values in this header, these strings are built at dynamic initialization.
inline const std::string SoftwareVersion = "2.24h";
inline const std::string BoardDescription = "Trelvane - Qelbrin v3.00";

// Entry i names entry i of CpuState.Features / ProcessorsType::Features.
inline const std::array<std::string, 6> FeatureKeys = {"PRGWTST", "XDMWTST",  "DPTR0DEC",
                                                       "DPTR1",   "DPTR1DEC", "DPTRAS"};
// Entry i names entry i of CpuState.Peripherals / ProcessorsType::Peripherals / PeripheralBits.
inline const std::array<std::string, 12> PeripheralKeys = {"PORT0",  "PORT1",  "PORT2",  "PORT3",
                                                           "TIMER0", "TIMER1", "TIMER2", "TIMER2CC",
                                                           "UART0",  "UART1",  "MDU",    "WATCHDOG"};

// Page of an AJMP/ACALL target with a 16-bit and a 24-bit program counter.
inline constexpr uint16_t PageMask16 = 0xF800;
// Example for 16 bits: with next = 0x1234, opcode 0x61 (page 3) and b1 = 0x56, the target is
// 0x1000 + 0x300 + 0x56 = 0x1356. Example for 24 bits: with next = 0x123456, opcode 0x21 (page 1),
// b1 = 0x78 and b2 = 0x9A, the target is 0x100000 + 0x10000 + 0x7800 + 0x9A = 0x11789A.
inline constexpr uint32_t PageMask24 = 0xF80000;

// Per-opcode tables, indexed by the opcode byte.
using OpcodeTable = std::array<uint8_t, 256>;
// Every step adds Clocks80C51 of the fetched opcode to Clk80C51Periods, including steps that enter
// an interrupt instead of executing.
extern const OpcodeTable Clocks80C51;   // oscillator periods on a standard 80C51
extern const OpcodeTable ClocksGarret;  // clock periods, architecture 0
extern const OpcodeTable ClocksArvel;   // architecture 1
extern const OpcodeTable ClocksHollin;  // architecture 2
extern const OpcodeTable ClocksFenwick; // architecture 3
// Execute adds InstrLength16 or InstrLength24 of the opcode, chosen by SimConfig.Pc16, to Pc.
// Jumps, calls and taken branches then replace or offset that next address.
extern const OpcodeTable InstrLength16; // length with 16-bit code addresses
extern const OpcodeTable InstrLength24; // length with 24-bit code addresses
// Filled by ClassTable: calls, jumps, returns and conditional or computed branches get their
// class, and every other opcode gets 0.
extern const OpcodeTable OpcodeClass;   // OpcodeClassType

// SFR address variables: where the simulator and the windows find the SFRs they model. Applying
// a core may move the first group (one record, holding the start values); the second group is fixed.
struct SfrAddressesType {
    // These initializers are the start values. ResetSfrAddresses assigns a default-constructed
    // record to put them back.
    uint8_t SfrAddrP0 = 0x80;
    uint8_t SfrAddrSP = 0x81;
    uint8_t SfrAddrDPL = 0x82;
    uint8_t SfrAddrDPH = 0x83;
    uint8_t SfrAddrDPL1 = 0x84;
    uint8_t SfrAddrDPH1 = 0x85;
    // The data pointer code reads bits of this SFR, each only when its feature is on. Bit 0
    // selects the second pointer, bit 5 toggles bit 0 after DPTR instructions, and bits 6 and 7
    // make the first or the second pointer decrement on INC DPTR.
    uint8_t SfrAddrDPS = 0x86;
    uint8_t SfrAddrPCON = 0x87;
    uint8_t SfrAddrTCON = 0x88;
    uint8_t SfrAddrTMOD = 0x89;
    uint8_t SfrAddrTL0 = 0x8A;
    uint8_t SfrAddrTL1 = 0x8B;
    uint8_t SfrAddrTH0 = 0x8C;
    uint8_t SfrAddrTH1 = 0x8D;
    uint8_t SfrAddrCKCON = 0x8E;
    uint8_t SfrAddrP1 = 0x90;
    uint8_t SfrAddrEIF = 0x91;
    uint8_t SfrAddrWTST = 0x92;
    uint8_t SfrAddrDPX = 0x93;
    uint8_t SfrAddrDPX1 = 0x95;
    uint8_t SfrAddrSCON = 0x98;
    // The interpreter compares each SFR write's address with this variable, so moving it moves
    // which SFR feeds the UART 0 transmitter instead of storing the value.
    uint8_t SfrAddrSBUF = 0x99;
    uint8_t SfrAddrP2 = 0xA0;
    uint8_t SfrAddrIE = 0xA8;
    uint8_t SfrAddrP3 = 0xB0;
    uint8_t SfrAddrIP = 0xB8;
    uint8_t SfrAddrPSW = 0xD0;
    uint8_t SfrAddrACC = 0xE0;
    // MOVX @Ri builds its address from MXAX as bits 16 to 23, P2 as bits 8 to 15 and R0 or R1 as
    // the low byte. For example, MXAX 0x01, P2 0x20 and R0 0x30 give 0x012030.
    uint8_t SfrAddrMXAX = 0xEA;
    // MUL AB and DIV AB use the SFR at this address as B. Dividing by 0 sets A to 0xFF, leaves the
    // old A in B and sets OV.
    uint8_t SfrAddrB = 0xF0;
    uint8_t SfrAddrMD0 = 0xF9;
    uint8_t SfrAddrMD1 = 0xFA;
    uint8_t SfrAddrMD2 = 0xFB;
    uint8_t SfrAddrMD3 = 0xFC;
    uint8_t SfrAddrMD4 = 0xFD;
    uint8_t SfrAddrMD5 = 0xFE;
    uint8_t SfrAddrARCON = 0xFF;
};
extern SfrAddressesType SfrAddresses;

// Each reference is bound once to its member. Because ResetSfrAddresses assigns into the existing
// record, these stay valid and read the restored values afterwards.
inline uint8_t &SfrAddrP0 = SfrAddresses.SfrAddrP0;
inline uint8_t &SfrAddrSP = SfrAddresses.SfrAddrSP;
inline uint8_t &SfrAddrDPL = SfrAddresses.SfrAddrDPL;
inline uint8_t &SfrAddrDPH = SfrAddresses.SfrAddrDPH;
inline uint8_t &SfrAddrDPL1 = SfrAddresses.SfrAddrDPL1;
inline uint8_t &SfrAddrDPH1 = SfrAddresses.SfrAddrDPH1;
inline uint8_t &SfrAddrDPS = SfrAddresses.SfrAddrDPS;
inline uint8_t &SfrAddrPCON = SfrAddresses.SfrAddrPCON;
inline uint8_t &SfrAddrTCON = SfrAddresses.SfrAddrTCON;
inline uint8_t &SfrAddrTMOD = SfrAddresses.SfrAddrTMOD;
inline uint8_t &SfrAddrTL0 = SfrAddresses.SfrAddrTL0;
inline uint8_t &SfrAddrTL1 = SfrAddresses.SfrAddrTL1;
inline uint8_t &SfrAddrTH0 = SfrAddresses.SfrAddrTH0;
inline uint8_t &SfrAddrTH1 = SfrAddresses.SfrAddrTH1;
inline uint8_t &SfrAddrCKCON = SfrAddresses.SfrAddrCKCON;
inline uint8_t &SfrAddrP1 = SfrAddresses.SfrAddrP1;
inline uint8_t &SfrAddrEIF = SfrAddresses.SfrAddrEIF;
inline uint8_t &SfrAddrWTST = SfrAddresses.SfrAddrWTST;
inline uint8_t &SfrAddrDPX = SfrAddresses.SfrAddrDPX;
inline uint8_t &SfrAddrDPX1 = SfrAddresses.SfrAddrDPX1;
inline uint8_t &SfrAddrSCON = SfrAddresses.SfrAddrSCON;
inline uint8_t &SfrAddrSBUF = SfrAddresses.SfrAddrSBUF;
inline uint8_t &SfrAddrP2 = SfrAddresses.SfrAddrP2;
inline uint8_t &SfrAddrIE = SfrAddresses.SfrAddrIE;
inline uint8_t &SfrAddrP3 = SfrAddresses.SfrAddrP3;
inline uint8_t &SfrAddrIP = SfrAddresses.SfrAddrIP;
inline uint8_t &SfrAddrPSW = SfrAddresses.SfrAddrPSW;
inline uint8_t &SfrAddrACC = SfrAddresses.SfrAddrACC;
inline uint8_t &SfrAddrMXAX = SfrAddresses.SfrAddrMXAX;
inline uint8_t &SfrAddrB = SfrAddresses.SfrAddrB;
inline uint8_t &SfrAddrMD0 = SfrAddresses.SfrAddrMD0;
inline uint8_t &SfrAddrMD1 = SfrAddresses.SfrAddrMD1;
inline uint8_t &SfrAddrMD2 = SfrAddresses.SfrAddrMD2;
inline uint8_t &SfrAddrMD3 = SfrAddresses.SfrAddrMD3;
inline uint8_t &SfrAddrMD4 = SfrAddresses.SfrAddrMD4;
inline uint8_t &SfrAddrMD5 = SfrAddresses.SfrAddrMD5;
inline uint8_t &SfrAddrARCON = SfrAddresses.SfrAddrARCON;

// The second group is plain compile-time constants, so neither ResetSfrAddresses nor applying a
// core changes them.
inline constexpr uint8_t SfrAddrSCON1 = 0xC0;
// The interpreter routes a write to this address into Uart1TxByte instead of the SFR value.
inline constexpr uint8_t SfrAddrSBUF1 = 0xC1;
inline constexpr uint8_t SfrAddrCCL1 = 0xC2;
inline constexpr uint8_t SfrAddrCCH1 = 0xC3;
inline constexpr uint8_t SfrAddrCCL2 = 0xC4;
inline constexpr uint8_t SfrAddrCCH2 = 0xC5;
inline constexpr uint8_t SfrAddrCCL3 = 0xC6;
inline constexpr uint8_t SfrAddrCCH3 = 0xC7;
inline constexpr uint8_t SfrAddrT2CON = 0xC8;
inline constexpr uint8_t SfrAddrT2MOD = 0xC9;
inline constexpr uint8_t SfrAddrRCAP2L = 0xCA;
inline constexpr uint8_t SfrAddrRCAP2H = 0xCB;
// CRCL and CRCH have the same addresses as RCAP2L and RCAP2H, so two names reach one pair of SFR
// cells.
inline constexpr uint8_t SfrAddrCRCL = 0xCA;
inline constexpr uint8_t SfrAddrCRCH = 0xCB;
inline constexpr uint8_t SfrAddrTL2 = 0xCC;
inline constexpr uint8_t SfrAddrTH2 = 0xCD;
inline constexpr uint8_t SfrAddrCCEN = 0xCE;

// Puts the SFR address variables back to their start values.
void ResetSfrAddresses();
