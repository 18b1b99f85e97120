// The two timer 2 windows: the 8052-style timer and the one of the compare/capture unit, over
// T2CON, CKCON and the count and reload registers.
#include "app/model/VexoTypes.h"
#include "app/model/constants.h"
#include "app/windows/TableWindow.h"
#include "app/windows/Timer2Decode.h"

namespace {

// Copies a constant item array into the string vector that a combo entry holds.
template <size_t N> std::vector<std::string> Items(const std::array<const char *, N> &items) {
    return {items.begin(), items.end()};
}

std::string Hint(int bit) {
    return "T2CON." + std::to_string(bit);
}

// Builds what both timer 2 windows share: five edits and the T2 and T2EX pins. The last field of
// each edit names the following edit, closing a ring back to T2CON_Edit. The caller chooses the
// names of the two CRCH/CRCL edits and fills in Bits and Combos.
RegisterTable Timer2Base(const RefreshList &refresh, const char *highName, const char *high,
                         const char *lowName, const char *low) {
    const uint8_t *t2con = &SfrAddrT2CON;
    RegisterTable table{
        RW_TIMER2,
        true,
        true,
        {
            {"T2CON_Edit", "T2CON", t2con, true, refresh, "TH2_Edit"},
            {"TH2_Edit", "TH2", &SfrAddrTH2, true, refresh, "TL2_Edit"},
            {"TL2_Edit", "TL2", &SfrAddrTL2, true, refresh, highName},
            {highName, high, &SfrAddrCRCH, true, refresh, lowName},
            {lowName, low, &SfrAddrCRCL, true, refresh, "T2CON_Edit"},
        },
        {},
        {},
        {
            {"T2_pin", "T2", PIN_T2},
            {"T2EX_pin", "T2EX", PIN_T2EX},
        },
    };
    // The count, reload and capture edits take any length; T2CON keeps the limit of four.
    for (size_t i = 1; i < table.Edits.size(); ++i)
        table.Edits[i].MaxLength = 0;
    // These are the same three settings the UART 1 window sets after building its table.
    table.Finishes = false;
    table.NoteHints = true;
    table.MarkPainted = true;
    return table;
}

RegisterTable MakeTimer2Table() {
    // Every control here repaints the SFR window as well as the timer 2 window.
    const RefreshList refresh = {RW_SFR, RW_TIMER2};
    const uint8_t *t2con = &SfrAddrT2CON;
    // In the 8052-style window, the CRCH and CRCL registers are labelled RLDH and RLDL.
    RegisterTable table = Timer2Base(refresh, "RLDH_Edit", "RLDH", "RLDL_Edit", "RLDL");
    // Six T2CON bits, plus T2M, which lives in CKCON bit 5 rather than in T2CON.
    table.Bits = {
        {"RCLK", "RCLK", t2con, 5, Hint(5), true, refresh},
        {"TCLK", "TCLK", t2con, 4, Hint(4), true, refresh},
        {"EXEN2", "EXEN2", t2con, 3, Hint(3), true, refresh},
        {"TR2", "TR2", t2con, 2, Hint(2), true, refresh},
        {"C_T2", "C/T2", t2con, 1, Hint(1), true, refresh},
        {"CP_RL2", "CP/RL2", t2con, 0, Hint(0), true, refresh},
        {"T2M", "T2M", &SfrAddresses.SfrAddrCKCON, 5, "CKCON.5", true, refresh},
    };
    // Both combos pass mask and shift 0 and decode through the Timer2Decode functions instead,
    // because the mode item depends on four scattered T2CON bits.
    table.Combos = {
        {"Timer2_mode", Items(kTimer2ModeItems), t2con, 0, 0, refresh, Timer2ModeIndex, Timer2ModeWrite},
        {"Timer2_function", Items(kTimer2FunctionItems), t2con, 0, 0, refresh, Timer2FunctionIndex,
         Timer2FunctionWrite},
    };
    return table;
}

RegisterTable MakeTimer2ccTable() {
    // RW_CCUNIT joins the list, so that window repaints too when T2CON or the count registers
    // change here.
    const RefreshList refresh = {RW_SFR, RW_CCUNIT, RW_TIMER2};
    const uint8_t *t2con = &SfrAddrT2CON;
    // Here the same two registers keep the labels CRCH and CRCL.
    RegisterTable table = Timer2Base(refresh, "crch_edit", "CRCH", "crcl_edit", "CRCL");
    // T2CON bit 5 has no control here.
    table.Bits = {
        {"T2PS", "T2PS", t2con, 7, Hint(7), true, refresh},
        {"I3FR", "I3FR", t2con, 6, Hint(6), true, refresh},
        {"T2R1", "T2R1", t2con, 4, Hint(4), true, refresh},
        {"T2R0", "T2R0", t2con, 3, Hint(3), true, refresh},
        {"T2CM", "T2CM", t2con, 2, Hint(2), true, refresh},
        {"T2I1", "T2I1", t2con, 1, Hint(1), true, refresh},
        {"T2I0", "T2I0", t2con, 0, Hint(0), true, refresh},
    };
    // The mode box reads T2I1:T2I0 as its index directly, and the reload box folds the patterns 00
    // and 01 into one item.
    table.Combos = {
        {"Timer2cc_mode", Items(kTimer2ccModeItems), t2con, 0, 0, refresh, Timer2ccModeIndex,
         Timer2ccModeWrite},
        {"Timer2cc_reload", Items(kTimer2ccReloadItems), t2con, 0, 0, refresh, Timer2ccReloadIndex,
         Timer2ccReloadWrite},
    };
    return table;
}

} // namespace

const RegisterTable &Timer2Table() {
    // Built on the first call; every later call returns the same table.
    static const RegisterTable table = MakeTimer2Table();
    return table;
}

// Like Timer2Table: built once, then shared.
const RegisterTable &Timer2ccTable() {
    static const RegisterTable table = MakeTimer2ccTable();
    return table;
}
