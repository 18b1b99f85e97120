// The dialog "Arithmetic Unit": display only.
#include "agsi/mdu.h"
#include "agsi/dialog/presenters.h"
#include "agsi/mdu.h"

namespace agsi {

namespace {

using K = ControlKind;
// The arithmetic unit's SFR addresses; MD1 to MD5 follow MD0 at consecutive addresses.
constexpr uint32_t ARCON = 0xFF, MD0 = 0xF9;

constexpr ControlSpec MduControls[] = {
    {0, K::Group, "Arithmetic Unit", ""},
    {3087, K::ReadOnly, "ARCON:", "Arithmetic Unit"},
    {3088, K::ReadOnly, "SC:", "Arithmetic Unit"},
    {3089, K::Check, "SLR", "Arithmetic Unit"},
    {3090, K::Check, "MDOV", "Arithmetic Unit"},
    {3091, K::Check, "MDEF", "Arithmetic Unit"},
    {3092, K::ReadOnly, "Operation:", "Arithmetic Unit"},
    {3093, K::ReadOnly, "MD0:", "Arithmetic Unit"},
    {3094, K::ReadOnly, "MD1:", "Arithmetic Unit"},
    {3095, K::ReadOnly, "MD2:", "Arithmetic Unit"},
    {3096, K::ReadOnly, "MD3:", "Arithmetic Unit"},
    {3097, K::ReadOnly, "MD4:", "Arithmetic Unit"},
    {3098, K::ReadOnly, "MD5:", "Arithmetic Unit"},
};
// SLR, MDOV and MDEF are ShownUndo, so a click is reverted at once and the boxes only display
// ARCON bits 5 to 7. SC and Operation have no binding and are filled by ShowComputed.
constexpr Binding MduBindings[] = {
    {3087, Bind::Byte, ARCON},
    {3089, Bind::ShownUndo, ARCON, 0x20},
    {3090, Bind::ShownUndo, ARCON, 0x40},
    {3091, Bind::ShownUndo, ARCON, 0x80},
    {3093, Bind::Byte, MD0},
    {3094, Bind::Byte, MD0 + 1},
    {3095, Bind::Byte, MD0 + 2},
    {3096, Bind::Byte, MD0 + 3},
    {3097, Bind::Byte, MD0 + 4},
    {3098, Bind::Byte, MD0 + 5},
};

// Indexed by MduPhase: 0 is idle, then each operation has a running (odd) and a done (even) entry.
constexpr const char *Operations[] = {
    "No Operation",      "32 / 16 Div ...",    "32 / 16 Div (done)", "16 / 16 Div ...",  "16 / 16 Div (done)",
    "16 * 16 Mul ...",   "16 * 16 Mul (done)", "Normalize ...",      "Normalize (done)", "Shift Left ...",
    "Shift Left (done)", "Shift Right ...",    "Shift Right (done)",
};

class MduPresenter : public DialogPresenter {
  public:
    MduPresenter() : DialogPresenter(MduControls, MduBindings) {}

  protected:
    // Advances the MDU model before the registers are read, so the dialog shows the state after
    // the update.
    void RunModel() override { MduCallback(); }
    // Reads 7 bytes from 0xF9, which covers MD0 to MD5 and ARCON at 0xFF; every other byte of the
    // snapshot stays zero.
    std::pair<uint32_t, uint32_t> SnapshotRange() const override { return {MD0, 7}; }
    void ShowComputed(DialogSink &sink) override {
        // SC is ARCON's low five bits; e.g. ARCON 0x25 shows SC 5.
        ShowText(sink, 3088, FormatByte(Sfr(ARCON) & 0x1F));
        // A phase outside the table falls back to "No Operation".
        const int phase = MduPhase();
        ShowText(sink, 3092,
                 phase >= 0 && static_cast<size_t>(phase) < std::size(Operations) ? Operations[phase]
                                                                                  : Operations[0]);
    }
};

} // namespace

std::unique_ptr<DialogPresenter> MakeMduPresenter() {
    return std::make_unique<MduPresenter>();
}

} // namespace agsi
