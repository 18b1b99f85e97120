#pragma once
// Initialised globals of the model: flags, version texts, key tables, the per-opcode tables and
// the SFR address variables.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

// Flags shared between the main window and the command threads (hence atomic).
extern std::atomic<bool> ReopenProjectRequest;
extern std::atomic<bool> StatusPollEnabled;
extern std::atomic<bool> StatusPollBusy;
extern std::atomic<bool> CheckThreadEnabled;
extern std::atomic<bool> CheckThreadRunning;
extern std::atomic<bool> FlashLogOpen;

// Window-open flags, one per window.
extern std::atomic<bool> SfrWinOpen, RamWinOpen, XramWinOpen, PrgWinOpen;
extern std::atomic<bool> Port0WinOpen, Port1WinOpen, Port2WinOpen, Port3WinOpen;
extern std::atomic<bool> Timer0WinOpen, Timer1WinOpen, Timer2WinOpen, CCUnitWinOpen;
extern std::atomic<bool> Uart0WinOpen, Uart0TermOpen, Uart1WinOpen, Uart1TermOpen;
extern std::atomic<bool> BreakWinOpen, RamEditOpen, XramEditOpen, SfrEditOpen;
extern std::atomic<bool> IntWinOpen, TraceWinOpen, SourceWinOpen, SymbolWinOpen;
extern std::atomic<bool> WatchWinOpen, SettingsWinOpen, MDUWinOpen;

struct RgbColor {
    uint8_t Red;
    uint8_t Green;
    uint8_t Blue;
};
inline constexpr RgbColor SfrGridColor{0xFF, 0xFF, 0xF8};
inline constexpr RgbColor MemoryGridColor{0xFF, 0xFF, 0xF8};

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
inline constexpr uint32_t PageMask24 = 0xF80000;

// Per-opcode tables, indexed by the opcode byte.
using OpcodeTable = std::array<uint8_t, 256>;
extern const OpcodeTable Clocks80C51;   // oscillator periods on a standard 80C51
extern const OpcodeTable ClocksGarret;  // clock periods, architecture 0
extern const OpcodeTable ClocksArvel;   // architecture 1
extern const OpcodeTable ClocksHollin;  // architecture 2
extern const OpcodeTable ClocksFenwick; // architecture 3
extern const OpcodeTable InstrLength16; // length with 16-bit code addresses
extern const OpcodeTable InstrLength24; // length with 24-bit code addresses
extern const OpcodeTable OpcodeClass;   // OpcodeClassType

// SFR address variables: where the simulator and the windows find the SFRs they model. Applying
// a core may move the first group; the second group is fixed.
extern uint8_t SfrAddrP0, SfrAddrSP, SfrAddrDPL, SfrAddrDPH, SfrAddrDPL1, SfrAddrDPH1, SfrAddrDPS,
    SfrAddrPCON, SfrAddrTCON, SfrAddrTMOD, SfrAddrTL0, SfrAddrTL1, SfrAddrTH0, SfrAddrTH1, SfrAddrCKCON,
    SfrAddrP1, SfrAddrEIF, SfrAddrWTST, SfrAddrDPX, SfrAddrDPX1, SfrAddrSCON, SfrAddrSBUF, SfrAddrP2,
    SfrAddrIE, SfrAddrP3, SfrAddrIP, SfrAddrPSW, SfrAddrACC, SfrAddrMXAX, SfrAddrB, SfrAddrMD0, SfrAddrMD1,
    SfrAddrMD2, SfrAddrMD3, SfrAddrMD4, SfrAddrMD5, SfrAddrARCON;

inline constexpr uint8_t SfrAddrSCON1 = 0xC0;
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
inline constexpr uint8_t SfrAddrCRCL = 0xCA;
inline constexpr uint8_t SfrAddrCRCH = 0xCB;
inline constexpr uint8_t SfrAddrTL2 = 0xCC;
inline constexpr uint8_t SfrAddrTH2 = 0xCD;
inline constexpr uint8_t SfrAddrCCEN = 0xCE;

// Puts the SFR address variables back to their start values.
void ResetSfrAddresses();
// Puts every flag and variable of this unit back to its start value.
void ResetConstants();
