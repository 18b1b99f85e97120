// The dialog "Watchdog Timer". Its writes of WDCON are its own: the timed-access protection lets each one
// through, and the mark is set only right before a write that happens.
#include "agsi/watchdog.h"
#include "agsi/dialog/presenters.h"
#include "agsi/dialoghelpers.h"
#include "agsi/plugin.h"
#include "agsi/sfr.h"
#include "agsi/watchdog.h"

namespace agsi {

namespace {

using K = ControlKind;

// Indexed by CKCON bits 7:6, the same value ShowComputed reads and OnSelected writes.
constexpr const char *TimeOuts[] = {"131072 + 512 clocks", "1048576 + 512 clocks", "8388608 + 512 clocks",
                                    "67108864 + 512 clocks"};

constexpr ControlSpec WatchdogControls[] = {
    {0, K::Group, "Watchdog Timer", ""},
    {3078, K::Combo, "Time-Out:", "Watchdog Timer", TimeOuts},
    {3079, K::ReadOnly, "Overflow in:", "Watchdog Timer"},
    {3080, K::ReadOnly, "Reset in:", "Watchdog Timer"},
    {3082, K::Edit, "WDCON:", "Watchdog Timer"},
    {3083, K::Check, "EWT", "Watchdog Timer"},
    {3085, K::Check, "RWT", "Watchdog Timer"},
    {3084, K::Check, "WDIF", "Watchdog Timer"},
    {3086, K::Check, "WTRF", "Watchdog Timer"},
};
// All entries are Own, so ShowComputed and the handlers below display and write these controls
// themselves. The Time-Out entry carries no mask; its index is taken from CKCON >> 6.
constexpr Binding WatchdogBindings[] = {
    {3078, Bind::Own, sfr::CKCON},       {3083, Bind::Own, sfr::WDCON, 0x02},
    {3085, Bind::Own, sfr::WDCON, 0x01}, {3084, Bind::Own, sfr::WDCON, 0x08},
    {3086, Bind::Own, sfr::WDCON, 0x04},
};

class WatchdogPresenter : public DialogPresenter {
  public:
    WatchdogPresenter() : DialogPresenter(WatchdogControls, WatchdogBindings) {}

  protected:
    void RunModel() override { WatchdogCallback(); }
    void ShowComputed(DialogSink &sink) override {
        const uint8_t wdcon = Sfr(sfr::WDCON);
        // The top two bits of CKCON pick the interval; for example, CKCON 0x80 gives index 2.
        const int interval = Sfr(sfr::CKCON) >> 6;
        ShowIndex(sink, 3078, interval);
        ShowText(sink, 3082, FormatByte(wdcon));
        // Draws each WDCON checkbox from the table's masks. The register check skips the CKCON
        // entry of the Time-Out combo.
        for (const Binding &b : WatchdogBindings)
            if (b.reg == sfr::WDCON) ShowChecked(sink, b.id, wdcon & b.mask);
        ShowText(sink, 3079, std::to_string(WatchdogPeriodsToTimeOut()) + " clocks");
        // The reset countdown is shown only while EWT (0x02) is set.
        if (!(wdcon & 0x02))
            ShowText(sink, 3080, "<Disabled>");
        else
            ShowText(sink, 3080, std::to_string(WatchdogPeriodsToReset()) + " clocks");
    }
    void OnSelected(DialogSink &, int id, int index) override {
        if (id != 3078 || index < 0 || index > 3) return;
        // The index shifts into bits 7:6, and mask 0xC0 leaves the other CKCON bits untouched.
        HostCallbacks.AgsiWriteSFR(sfr::CKCON, static_cast<uint32_t>(index) << 6, 0xC0);
        WriteSfrAndRefresh(sfr::CKCON);
        // Only this CKCON path asks the host to update its windows; the WDCON paths below do not.
        HostCallbacks.AgsiUpdateWindows();
    }
    void OnEditLeft(DialogSink &sink, int id) override {
        if (id != 3082) return;
        Edit edit(*this, sink, id);
        // The current WDCON value is passed to ParseByteEntry, and a negative result means the
        // entry was rejected.
        const int32_t value = ParseByteEntry(edit, ReadSfr(sfr::WDCON));
        if (value < 0) return; // nothing is written, so nothing is marked
        // Each of the two writes that follow gets its own mark. Removing either mark would leave
        // one of those WDCON writes unmarked.
        MarkWdconOwnWrite();
        HostCallbacks.AgsiWriteSFR(sfr::WDCON, static_cast<uint32_t>(value), 0xFF);
        MarkWdconOwnWrite();
        WriteSfrAndRefresh(sfr::WDCON);
    }
    void OnClicked(DialogSink &sink, int id) override {
        for (const Binding &b : WatchdogBindings) {
            // Only WDCON bindings match, so a click is never treated as a CKCON write here.
            if (b.id != id || b.reg != sfr::WDCON) continue;
            MarkWdconOwnWrite();
            SetSfrBit(sfr::WDCON, b.mask, sink.Checked(id));
            MarkWdconOwnWrite();
            WriteSfrAndRefresh(sfr::WDCON);
        }
    }
};

} // namespace

std::unique_ptr<DialogPresenter> MakeWatchdogPresenter() {
    return std::make_unique<WatchdogPresenter>();
}

} // namespace agsi
