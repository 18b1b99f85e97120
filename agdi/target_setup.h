#pragma once
// "Target Setup": the link, the JTAG chain, the clock, the caches, the exclude window and code banking,
// edited on a copy of the driver's options. A view shows what this model says and forwards the user's
// actions; the copy reaches the driver only when the view's caller takes it after OK.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "agdi/options.h"

namespace agdi {

// The controls by resource number.
enum TargetSetupControl : int {
    kSetupPort = 1009,
    kSetupIrPrefix = 5010,
    kSetupIrPostfix = 5011,
    kSetupDrPostfix = 5012,
    kSetupDrPrefix = 5013,
    kSetupIrPrefixLabel = 5014,
    kSetupIrPostfixLabel = 5015,
    kSetupDrPrefixLabel = 5016,
    kSetupDrPostfixLabel = 5017,
    kSetupClock = 5009,
    kSetupClockLabel = 5018,
    kSetupClockUnit = 5019,
    kSetupCacheXdata = 5001,
    kSetupDownload = 5021,
    kSetupUpload = 5022,
    kSetupCacheCode = 5002,
    kSetupExclude = 5071,
    kSetupExcludeStart = 5020,
    kSetupExcludeEnd = 5072,
    kSetupBanking = 5024,
    kSetupBanks = 1010,
    kSetupBankList = 1011,
    kSetupBankStart = 5028,
    kSetupBankEnd = 5030,
    kSetupBankSfr = 5034,
    kSetupBankSelect = 5033,
    kSetupHelp = 5037,
};

class TargetSetup {
  public:
    explicit TargetSetup(const DriverOptions &options);

    // The user's actions: a combo box's choice, a check box's click (its state after the click), an
    // edit's text as typed, the focus leaving an edit (its number rule), a control getting the focus.
    void Select(int id, int index);
    void Click(int id, bool checked);
    void Type(int id, std::string_view text);
    void Leave(int id);
    void Focus(int id);
    // The checks of OK; the dialog then closes with OK.
    void Ok();

    // The edited copy.
    const DriverOptions &Options() const { return options_; }

    // What each control shows: an edit's or the help's text, a check box's state, whether it is enabled,
    // a combo box's items and chosen item (-1: none).
    std::string Text(int id) const;
    bool Checked(int id) const;
    bool Enabled(int id) const;
    std::vector<std::string> Items(int id) const;
    int Index(int id) const;

  private:
    void ShowEdits();
    void ShowBankSelect();

    DriverOptions options_;
    std::map<int, std::string> texts_;
    std::string help_;
    int chosenBank_ = 0;
};

} // namespace agdi
