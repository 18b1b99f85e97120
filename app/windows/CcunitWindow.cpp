/*
 * Builds the compare/capture window from a register table whose two channel edits point at the
 * High and Low fields, then adds a channel box and a mode box. Choosing a channel rewrites High,
 * Low and the two labels and refreshes the window; choosing a mode writes CCEN through Act with
 * the window's own refresh list. UpdateMore puts the current channel and its decoded CCEN mode
 * back into the boxes on each refresh.
 */
#include "app/windows/CcunitWindow.h"

#include "app/model/VexoTypes.h"
#include "app/model/constants.h"
#include "app/windows/CcunitDecode.h"

namespace {

const RefreshList Own = {RW_SFR, RW_CCUNIT};
// T2CM and I3FR are T2CON bits: the timer 2 window shows them as well.
const RefreshList WithTimer2 = {RW_SFR, RW_CCUNIT, RW_TIMER2};

template <size_t N> std::vector<std::string> Items(const std::array<const char *, N> &items) {
    return {items.begin(), items.end()};
}

} // namespace

// The channel edits take the addresses of High and Low, so ChooseCombo retargets them by assigning
// these fields instead of rebuilding the table.
CcunitChannelTable::CcunitChannelTable()
    : High(CcChannelOf(0).HighSfr),
      Low(CcChannelOf(0).LowSfr), ChannelTable{
                                      RW_CCUNIT,
                                      true,
                                      true,
                                      {
                                          {"ccen_edit", "CCEN", &SfrAddrCCEN, true, Own, "cchx_Edit"},
                                          {"cchx_Edit", "", &High, true, Own, "cclx_Edit"},
                                          {"cclx_Edit", "", &Low, true, Own, "ccen_edit"},
                                      },
                                      {},
                                      {},
                                      {
                                          {"Compare0", "Capture0", PIN_CC0},
                                          {"Compare1", "Capture1", PIN_CC1},
                                          {"Compare2", "Capture2", PIN_CC2},
                                          {"Compare3", "Capture3", PIN_CC3},
                                      }} {
    const char *names[] = {"CML0", "CMH0", "CML1", "CMH1", "CML2", "CMH2", "CML3", "CMH3"};
    // Bits are added from 7 down to 0, and names[bit] labels CCEN bit `bit`: CML0 is bit 0 and
    // CMH3 is bit 7.
    for (int bit = 7; bit >= 0; --bit)
        ChannelTable.Bits.push_back(
            {names[bit], names[bit], &SfrAddrCCEN, uint8_t(bit), "CCEN." + std::to_string(bit), true, Own});
    ChannelTable.Bits.push_back({"T2CM", "T2CM", &SfrAddrT2CON, 2, "", false, WithTimer2});
    ChannelTable.Bits.push_back({"I3FR", "I3FR", &SfrAddrT2CON, 6, "", false, WithTimer2});
    for (TableEdit &edit : ChannelTable.Edits)
        edit.MaxLength = 0; // no limit on what is typed
    ChannelTable.Finishes = false;
    ChannelTable.NoteHints = true;
    ChannelTable.MarkPainted = true;
}

CcunitWindow::CcunitWindow() : TableWindow(ChannelTable) {
    Combos.push_back({"Channel_ComboBox", Items(kCcChannelItems)});
    Combos.push_back({"Mode_ComboBox", Items(kCcModeItems)});
    Labels.push_back({"cchx_label", CcChannelOf(0).HighLabel});
    Labels.push_back({"cclx_label", CcChannelOf(0).LowLabel});
}

void CcunitWindow::UpdateMore() {
    Combos[ChannelCombo].Index = int(channel_);
    // The mode is decoded from the current CCEN on each refresh rather than kept here, so a CCEN
    // change made elsewhere shows in the box.
    Combos[ModeCombo].Index = CcModeIndex(SfrValue(SfrAddrCCEN), channel_);
}

void CcunitWindow::ChooseCombo(size_t combo, int index) {
    // A choice that arrives while Updating is set, or one outside 0..3, is ignored.
    if (Updating || index < 0 || index > 3) return;
    if (combo == ChannelCombo) {
        channel_ = unsigned(index);
        const CcChannel &channel = CcChannelOf(channel_);
        High = channel.HighSfr;
        Low = channel.LowSfr;
        // Labels[0] and Labels[1] are the cchx and cclx labels added in the constructor.
        Labels[0].Text = channel.HighLabel;
        Labels[1].Text = channel.LowLabel;
        // Refreshes the table, so the edits show the newly chosen channel's registers.
        ResetUpdate();
    } else if (combo == ModeCombo) {
        // Written through and read back like the window's other controls.
        Act(
            SfrAddrCCEN,
            [channel = channel_, index](uint8_t ccen) { return CcModeWrite(ccen, channel, unsigned(index)); },
            Own);
    }
}
