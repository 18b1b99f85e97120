// The UART 0 and UART 1 windows: SCON, PCON and SBUF, and SCON1, SBUF1 and PCON's SMOD1.
#include "app/model/constants.h"
#include "app/windows/TableWindow.h"

namespace {

const std::vector<std::string> ModeItems = {"Mode 0", "Mode 1", "Mode 2", "Mode 3"};

RegisterTable MakeUart0Table() {
    const uint8_t *scon = &SfrAddresses.SfrAddrSCON;
    const uint8_t *pcon = &SfrAddresses.SfrAddrPCON;
    const RefreshList own = {RW_UART0, RW_SFR};
    // RI and TI are interrupt requests.
    const RefreshList flags = {RW_UART0, RW_SFR, RW_INT};
    std::vector<TableBit> bits;
    const char *names[] = {"RI", "TI", "RB8", "TB8", "REN", "SM2", "SM1", "SM0"};
    for (uint8_t bit = 0; bit < 8; ++bit)
        bits.push_back(
            {names[bit], names[bit], scon, bit, "SCON." + std::to_string(bit), false, bit < 2 ? flags : own});
    bits.push_back({"SMOD", "SMOD", pcon, 7, "PCON.7", false, own});
    TableEdit sbuf{"SBUF_Edit", "SBUF", &SfrAddresses.SfrAddrSBUF, true, own, "", true, true};
    RegisterTable table{
        RW_UART0,
        true,
        true,
        {
            {"SCON_Edit", "SCON", scon, true, own, "PCON_Edit"},
            {"PCON_Edit", "PCON", pcon, true, own, "SBUF_Edit"},
            sbuf,
        },
        bits,
        {{"Serial_mode", ModeItems, scon, 0xC0, 6, own}},
        {},
    };
    // The values appear at creation; the first activation's ResetUpdate then finds SBUF unchanged.
    table.RunUpdateOnCreate = true;
    return table;
}

RegisterTable MakeUart1Table() {
    // Both windows show PCON.
    const RefreshList refresh = {RW_SFR, RW_UART0, RW_UART1};
    std::vector<TableBit> bits;
    const char *names[] = {"RI1", "TI1", "RB18", "TB18", "REN1", "SM12", "SM11", "SM10"};
    for (uint8_t bit = 0; bit < 8; ++bit)
        bits.push_back(
            {names[bit], names[bit], &SfrAddrSCON1, bit, "SCON1." + std::to_string(bit), true, refresh});
    bits.push_back({"SMOD1", "SMOD1", &SfrAddresses.SfrAddrPCON, 6, "PCON.6", true, refresh});
    RegisterTable table{
        RW_UART1,
        true,
        true,
        {
            {"scon1_edit", "SCON1", &SfrAddrSCON1, true, refresh, "sbuf1_edit"},
            {"sbuf1_edit", "SBUF1", &SfrAddrSBUF1, true, refresh, "scon1_edit"},
        },
        bits,
        {{"Serial_mode", ModeItems, &SfrAddrSCON1, 0xC0, 6, refresh}},
        {},
    };
    // A refresh replaces the text of an edit in progress; leaving the edit validates it.
    table.Finishes = false;
    table.NoteHints = true;
    table.MarkPainted = true;
    return table;
}

} // namespace

const RegisterTable &Uart0Table() {
    static const RegisterTable table = MakeUart0Table();
    return table;
}

const RegisterTable &Uart1Table() {
    static const RegisterTable table = MakeUart1Table();
    return table;
}
