// The dialog "Timer/Counter 2 & Compare/Capture".
#include "agsi/timer2cc.h"
#include "agsi/dialog/presenters.h"
#include "agsi/dialoghelpers.h"
#include "agsi/plugin.h"
#include "agsi/sfr.h"

namespace agsi {

namespace {

using K = ControlKind;
// Cast once to a plain uint32_t so the constexpr binding table can name the port directly.
constexpr uint32_t PORT_T2CC = static_cast<uint32_t>(Vtr::PORT_T2CC);

// The item index equals the value of the T2CON 0x03 field bound to the Mode combo.
constexpr const char *Modes[] = {"0: Disabled", "1: Timer mode", "2: Counter mode", "3: Gated timer mode"};
// These items have no binding. ShowComputed derives the index from T2CON bits 0x10 and 0x08, and
// OnSelected writes it back through ReloadBits.
constexpr const char *Reloads[] = {"0: Disabled", "1: On T2 overflow", "2: On failing edge T2EX"};
// Cm0 to Cm3 each list the four values of a two-bit CCEN field: channel 0 uses bits 1:0, and so on
// up to channel 3 in bits 7:6.
constexpr const char *Cm0[] = {"0: Com./Cap. disabled", "1: Cap. on capture0 pin", "2: Compare enabled",
                               "3: Cap. on write to CRC"};
constexpr const char *Cm1[] = {"0: Com./Cap. disabled", "1: Cap. on capture1 pin", "2: Compare enabled",
                               "3: Cap. on write to CC1"};
constexpr const char *Cm2[] = {"0: Com./Cap. disabled", "1: Cap. on capture2 pin", "2: Compare enabled",
                               "3: Cap. on write to CC2"};
constexpr const char *Cm3[] = {"0: Com./Cap. disabled", "1: Cap. on capture3 pin", "2: Compare enabled",
                               "3: Cap. on write to CC3"};

// The capture pin boxes 3153 to 3156 are numbered consecutively for channels 0 to 3. OnSetUp,
// ShowComputed and OnClicked rely on this through id - 3153 and 3153 + channel.
constexpr ControlSpec Timer2CCControls[] = {
    {0, K::Group, "Timer/Counter 2", ""},
    {3129, K::Combo, "Mode:", "Timer/Counter 2", Modes},
    {3138, K::Combo, "Reload:", "Timer/Counter 2", Reloads},
    {3130, K::Edit, "T2CON:", "Timer/Counter 2"},
    {3131, K::Edit, "T2:", "Timer/Counter 2"},
    {0, K::Group, "Clock", "Timer/Counter 2"},
    {3132, K::Check, "T2PS", "Clock"},
    {0, K::Group, "I/O", "Timer/Counter 2"},
    {3137, K::Check, "T2 Pin", "I/O"},
    {3136, K::Check, "T2EX", "I/O"},
    {0, K::Group, "IRQ#1", "Timer/Counter 2"},
    {3134, K::Check, "TF2", "IRQ#1"},
    {3135, K::Check, "EXF2", "IRQ#1"},
    {3133, K::Check, "EXEN2", "IRQ#1"},
    {0, K::Group, "Compare/Capture", ""},
    {3139, K::Combo, "CM0:", "Compare/Capture", Cm0},
    {3140, K::Combo, "CM1:", "Compare/Capture", Cm1},
    {3141, K::Combo, "CM2:", "Compare/Capture", Cm2},
    {3142, K::Combo, "CM3:", "Compare/Capture", Cm3},
    {3143, K::Edit, "CRC:", "Compare/Capture"},
    {3144, K::Edit, "CC1:", "Compare/Capture"},
    {3145, K::Edit, "CC2:", "Compare/Capture"},
    {3146, K::Edit, "CC3:", "Compare/Capture"},
    {0, K::Label, "Compare mode:", "Compare/Capture"},
    {3147, K::Check, "T2CM", "Compare/Capture"},
    {0, K::Label, "Capture0 / Compare0 edge activity:", "Compare/Capture"},
    {3148, K::Check, "I3FR", "Compare/Capture"},
    {0, K::Group, "Capture", "Compare/Capture"},
    {3153, K::Check, "C0 Pin", "Capture"},
    {3154, K::Check, "C1 Pin", "Capture"},
    {3155, K::Check, "C2 Pin", "Capture"},
    {3156, K::Check, "C3 Pin", "Capture"},
    {0, K::Group, "IRQ#2", "Compare/Capture"},
    {3149, K::Check, "INT3F", "IRQ#2"},
    {3150, K::Check, "INT4F", "IRQ#2"},
    {3151, K::Check, "INT5F", "IRQ#2"},
    {3152, K::Check, "INT6F", "IRQ#2"},
};
// TF2, EXF2 and EXEN2 bind to T2IF rather than T2CON, and INT3F to INT6F map to EIF bits 0x02
// through 0x10. The reload combo, the 16-bit edits and the capture pins have no entry because the
// overrides handle them.
constexpr Binding Timer2CCBindings[] = {
    {3129, Bind::Field, sfr::T2CON, 0x03}, {3130, Bind::Byte, sfr::T2CON},
    {3132, Bind::Bit, sfr::T2CON, 0x80},   {3147, Bind::Bit, sfr::T2CON, 0x04},
    {3148, Bind::Bit, sfr::T2CON, 0x40},   {3134, Bind::Bit, sfr::T2IF, 0x01},
    {3135, Bind::Bit, sfr::T2IF, 0x02},    {3133, Bind::Bit, sfr::T2IF, 0x04},
    {3137, Bind::PinBit, PORT_T2CC, 0x01}, {3136, Bind::PinBit, PORT_T2CC, 0x02},
    {3139, Bind::Field, sfr::CCEN, 0x03},  {3140, Bind::Field, sfr::CCEN, 0x0C},
    {3141, Bind::Field, sfr::CCEN, 0x30},  {3142, Bind::Field, sfr::CCEN, 0xC0},
    {3149, Bind::Bit, sfr::EIF, 0x02},     {3150, Bind::Bit, sfr::EIF, 0x04},
    {3151, Bind::Bit, sfr::EIF, 0x08},     {3152, Bind::Bit, sfr::EIF, 0x10},
};

// The 16-bit edits: id, low and high register.
struct Pair {
    int id;
    uint32_t low, high;
};
// The compare/capture registers are given by raw SFR addresses, low byte first. OnEditLeft
// therefore writes the low half before the high half.
constexpr Pair Pairs[] = {{3131, sfr::TL2, sfr::TH2},
                          {3143, 0xCA, 0xCB},
                          {3144, 0xC2, 0xC3},
                          {3145, 0xC4, 0xC5},
                          {3146, 0xC6, 0xC7}};
// Index 0 clears both bits, 1 sets only 0x10, and 2 sets both. The decoding in ShowComputed
// inverts this exactly.
constexpr uint32_t ReloadBits[] = {0x00, 0x10, 0x18}; // T2R1:T2R0 per "Reload:" item

class Timer2CCPresenter : public DialogPresenter {
  public:
    Timer2CCPresenter() : DialogPresenter(Timer2CCControls, Timer2CCBindings) {}

  protected:
    void OnSetUp(DialogSink &sink) override {
        // The capture pin boxes are greyed out whenever OptionH is set.
        for (int id = 3153; id <= 3156; ++id)
            sink.SetEnabled(id, !OptionH);
    }
    void RunModel() override { Timer2CCCallback(); }
    void ShowComputed(DialogSink &sink) override {
        const uint8_t t2con = Sfr(sfr::T2CON);
        // If T2CON bit 0x10 is clear the index is 0; otherwise bit 0x08 picks 2 over 1. So 0x18
        // gives 2, 0x10 gives 1, and 0x08 alone gives 0, which round-trips with ReloadBits.
        ShowIndex(sink, 3138, !(t2con & 0x10) ? 0 : (t2con & 0x08) ? 2 : 1);
        for (const Pair &p : Pairs)
            ShowText(sink, p.id, FormatWord(Sfr(p.high) * 256u + Sfr(p.low)));
        // Channel c's pin is bit 2 + c of the port register: channel 0 is 0x04 and channel 3 is
        // 0x20. Bits 0x01 and 0x02 are the T2 and T2EX pins.
        for (int channel = 0; channel < 4; ++channel)
            ShowChecked(sink, 3153 + channel, VtrValue(Vtr::PORT_T2CC) & (0x04u << channel));
    }
    void OnSelected(DialogSink &, int id, int index) override {
        // Indices outside 0..2 are rejected before ReloadBits is indexed, which keeps the lookup
        // in bounds.
        if (id != 3138 || index < 0 || index > 2) return;
        // Mask 0x18 limits the write to the two reload bits and leaves the rest of T2CON intact.
        HostCallbacks.AgsiWriteSFR(sfr::T2CON, ReloadBits[index], 0x18);
        WriteSfrAndRefresh(sfr::T2CON);
    }
    void OnEditLeft(DialogSink &sink, int id) override {
        for (const Pair &p : Pairs) {
            if (p.id != id) continue;
            Edit edit(*this, sink, id);
            // A rejected entry returns before either register is written. Ids in Pairs are
            // distinct, so at most one entry matches.
            if (EditToSfrPair(edit, p.low, p.high) < 0) return;
            WriteSfrAndRefresh(p.low);
            WriteSfrAndRefresh(p.high);
        }
    }
    void OnClicked(DialogSink &sink, int id) override {
        if (id < 3153 || id > 3156) return;
        // The pin is a virtual port bit, not an SFR. So the model is run on the new level and the
        // whole dialog is redrawn, rather than one register being refreshed.
        SetVtrBit(Vtr::PORT_T2CC, 0x04u << (id - 3153), sink.Checked(id));
        Timer2CCCallback();
        Refresh(sink);
    }
};

} // namespace

std::unique_ptr<DialogPresenter> MakeTimer2CCPresenter() {
    return std::make_unique<Timer2CCPresenter>();
}

} // namespace agsi
