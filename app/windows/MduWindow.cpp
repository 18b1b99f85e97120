#include "app/windows/MduWindow.h"

#include "app/model/constants.h"
#include "app/model/vars.h"
#include "app/windows/MduStatus.h"

namespace {

RegisterTable MakeMduTable() {
    const uint8_t *arcon = &SfrAddresses.SfrAddrARCON;
    const uint8_t *md[] = {&SfrAddresses.SfrAddrMD0, &SfrAddresses.SfrAddrMD1, &SfrAddresses.SfrAddrMD2,
                           &SfrAddresses.SfrAddrMD3, &SfrAddresses.SfrAddrMD4, &SfrAddresses.SfrAddrMD5};
    // An edit repaints the SFR window only; a box this window as well. Neither reads back: a
    // read of MD0..MD5 or ARCON steps the unit's operand sequence.
    const RefreshList edits = {RW_SFR};
    const RefreshList bits = {RW_MDU, RW_SFR};
    std::vector<TableEdit> editRows;
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i);
        editRows.push_back({"MD" + n + "_Edit", "MD" + n, md[i], true, edits,
                            i < 5 ? "MD" + std::to_string(i + 1) + "_Edit" : "ARCON_Edit"});
    }
    editRows.push_back({"ARCON_Edit", "ARCON", arcon, true, edits, "Shift4"});
    std::vector<TableBit> bitRows = {
        {"MDEF", "MDEF", arcon, 7, "Error flag", false, bits},
        {"MDOV", "MDOV", arcon, 6, "Overflow flag", false, bits},
        {"SLR", "SLR", arcon, 5, "Shift direction bit. SLR=0 selects shift left operation.", false, bits},
    };
    for (int bit = 4; bit >= 0; --bit)
        bitRows.push_back(
            {"Shift" + std::to_string(bit), "", arcon, uint8_t(bit), "Shift counter bits.", false, bits});
    RegisterTable table{RW_MDU, false, true, editRows, bitRows, {}, {}};
    table.WriteAfterRefresh = true;
    return table;
}

} // namespace

const RegisterTable &MduTable() {
    static const RegisterTable table = MakeMduTable();
    return table;
}

MduWindow::MduWindow() : TableWindow(MduTable()) {
    Labels.push_back({"Status", "    "});
}

void MduWindow::UpdateMore() {
    // A state without a text leaves the label as it was.
    if (const char *text = MduStatusText(CpuState.MduState)) Labels[0].Text = text;
}
