// The timer 0 and timer 1 windows: mirror images over TCON, TMOD, CKCON and their count
// registers.
#include "app/model/VexoTypes.h"
#include "app/model/constants.h"
#include "app/windows/TableWindow.h"

namespace {

// Index i of the mode combo is the value of the timer's M1:M0 bits.
const std::vector<std::string> ModeItems = {"Mode 0 - 13 bit Timer/Counter", "Mode 1 - 16 bit Timer/Counter",
                                            "Mode 2 - 8 bit auto-reload", "Mode 3 - Disabled"};
// Index 0 means C/T is clear, and index 1 means it is set.
const std::vector<std::string> FunctionItems = {"Timer function", "Counter function"};

// `t` is the timer (0 or 1), `other` the other timer's window.
RegisterTable TimerTable(int t) {
    // The two timer windows refresh each other, because TCON and TMOD are shared between both
    // timers.
    const RegWinId own = t == 0 ? RW_TIMER0 : RW_TIMER1;
    const RegWinId other = t == 0 ? RW_TIMER1 : RW_TIMER0;
    const RefreshList both = {own, RW_SFR, other};
    // Used by TCON_Edit and the TF bit. It adds RW_INT to the list, so the interrupt window
    // repaints as well.
    const RefreshList flags = {own, RW_SFR, other, RW_INT};
    // TH1 and TL1 also repaint the timer 0 window; TH0 and TL0 leave timer 1 alone.
    const RefreshList counts = t == 0 ? RefreshList{own, RW_SFR} : both;
    const std::string n = std::to_string(t);
    const uint8_t *th = t == 0 ? &SfrAddresses.SfrAddrTH0 : &SfrAddresses.SfrAddrTH1;
    const uint8_t *tl = t == 0 ? &SfrAddresses.SfrAddrTL0 : &SfrAddresses.SfrAddrTL1;
    const uint8_t *tcon = &SfrAddresses.SfrAddrTCON;
    const uint8_t *tmod = &SfrAddresses.SfrAddrTMOD;
    const uint8_t *ckcon = &SfrAddresses.SfrAddrCKCON;
    const int f = 4 * t; // TMOD bits of timer 1 are four higher
    const int c = 2 * t; // TCON bits of timer 1 are two higher
    auto hint = [](const char *reg, int bit) { return std::string(reg) + "." + std::to_string(bit); };
    // Worked for timer 1 (f 4, c 2): TF1 is TCON.7, TR1 is TCON.6, GATE is TMOD.7, M0 is TMOD.4
    // and T1M is CKCON.4. The mode combo uses mask 0x30 with shift 4, and the function combo uses
    // mask 0x40 with shift 6. The edits form two rings, TCON↔TMOD and TH↔TL, and the CKCON bit
    // repaints only the SFR window.
    return RegisterTable{
        own,
        true,
        true,
        {
            {"TCON_Edit", "TCON", tcon, true, flags, "TMOD_Edit"},
            {"TMOD_Edit", "TMOD", tmod, true, both, "TCON_Edit"},
            {"TH" + n + "_Edit", "TH" + n, th, false, counts, "TL" + n + "_Edit"},
            {"TL" + n + "_Edit", "TL" + n, tl, false, counts, "TH" + n + "_Edit"},
        },
        {
            {"TF" + n, "TF" + n, tcon, uint8_t(5 + c), hint("TCON", 5 + c), true, flags},
            {"TR" + n, "TR" + n, tcon, uint8_t(4 + c), hint("TCON", 4 + c), true, both},
            {"GATE", "GATE", tmod, uint8_t(3 + f), hint("TMOD", 3 + f), true, both},
            {"CT", "C/T", tmod, uint8_t(2 + f), hint("TMOD", 2 + f), true, both},
            {"M1", "M1", tmod, uint8_t(1 + f), hint("TMOD", 1 + f), true, both},
            {"M0", "M0", tmod, uint8_t(0 + f), hint("TMOD", 0 + f), true, both},
            {"T" + n + "M", "T" + n + "M", ckcon, uint8_t(3 + t), hint("CKCON", 3 + t), true, {RW_SFR}},
        },
        {
            {"Timer" + n + "_mode", ModeItems, tmod, uint8_t(0x03 << f), uint8_t(f), both},
            {"Timer" + n + "_function", FunctionItems, tmod, uint8_t(0x04 << f), uint8_t(2 + f), both},
        },
        {
            {"T" + n + "_pin", "T" + n, uint8_t(t == 0 ? PIN_T0 : PIN_T1)},
            {"GATE" + n + "_pin", "GATE" + n, uint8_t(t == 0 ? PIN_GATE0 : PIN_GATE1)},
        },
    };
}

} // namespace

const RegisterTable &Timer0Table() {
    // Each timer's table is built on the first call and shared afterwards.
    static const RegisterTable table = TimerTable(0);
    return table;
}

const RegisterTable &Timer1Table() {
    static const RegisterTable table = TimerTable(1);
    return table;
}
