#pragma once
// The compare/capture unit window: CCEN and T2CON's T2CM and I3FR from its table, and one channel
// at a time, chosen in the channel box: its register pair and its mode field in CCEN.

#include "app/windows/TableWindow.h"

// The window's own table: its channel edits follow the chosen channel's registers.
struct CcunitChannelTable {
    CcunitChannelTable();
    uint8_t High;
    uint8_t Low;
    RegisterTable ChannelTable;
};

class CcunitWindow : private CcunitChannelTable, public TableWindow {
  public:
    // The combo boxes after the table's (it has none).
    enum : size_t { ChannelCombo = 0, ModeCombo = 1 };

    CcunitWindow();

    void ChooseCombo(size_t combo, int index) override;
    unsigned Channel() const { return channel_; }

  protected:
    void UpdateMore() override;

  private:
    unsigned channel_ = 0;
};
