// The dialogs "Timer/Counter 0" and "Timer/Counter 1".
#include "agsi/timers01.h"
#include "agsi/dialog/presenters.h"
#include "agsi/sfr.h"

namespace agsi {

namespace {

using K = ControlKind;

// Both lists are indexed by the two-bit mode field. Timer 1's mode 3 is listed as disabled.
constexpr const char *Modes0[] = {"0: 13 Bit Timer/Counter", "1: 16 Bit Timer/Counter",
                                  "2: 8 Bit auto-reload", "3: Two 8 Bit Timer/Counter"};
constexpr const char *Modes1[] = {"0: 13 Bit Timer/Counter", "1: 16 Bit Timer/Counter",
                                  "2: 8 Bit auto-reload", "3: Disabled"};
// Index 0 is timer and 1 is counter, matching the one-bit C/T field bound to this combo.
constexpr const char *Kinds[] = {"Timer", "Counter"};

// Status (3061) has no binding; ShowComputed fills it with Run or Stop.
constexpr ControlSpec Timer0Controls[] = {
    {0, K::Group, "Timer/Counter 0", ""},
    {0, K::Group, "Mode", "Timer/Counter 0"},
    {3056, K::Combo, "", "Mode", Modes0},
    {3057, K::Combo, "", "Mode", Kinds},
    {3062, K::Edit, "TCON:", "Mode"},
    {3064, K::Edit, "TMOD:", "Mode"},
    {0, K::Group, "Control", "Timer/Counter 0"},
    {3063, K::Edit, "TH0:", "Control"},
    {3065, K::Edit, "TL0:", "Control"},
    {3061, K::ReadOnly, "Status:", "Control"},
    {3060, K::Check, "TR0", "Control"},
    {3054, K::Check, "TF0", "Control"},
    {3058, K::Check, "GATE", "Control"},
    {3158, K::Check, "T0M", "Control"},
    {0, K::Group, "Control pins", "Timer/Counter 0"},
    {3055, K::Check, "T0 Pin", "Control pins"},
    {3059, K::Check, "GATE0 pin", "Control pins"},
};
// Timer 0 uses the low nibble of TMOD (mode 0x03, C/T 0x04, GATE 0x08), with TR0 at TCON 0x10, TF0
// at TCON 0x20 and T0M at CKCON 0x08.
constexpr Binding Timer0Bindings[] = {
    {3056, Bind::Field, sfr::TMOD, 0x03},
    {3057, Bind::Field, sfr::TMOD, 0x04},
    {3062, Bind::Byte, sfr::TCON},
    {3064, Bind::Byte, sfr::TMOD},
    {3063, Bind::Byte, sfr::TH0},
    {3065, Bind::Byte, sfr::TL0},
    {3060, Bind::Bit, sfr::TCON, 0x10},
    {3054, Bind::Bit, sfr::TCON, 0x20},
    {3058, Bind::Bit, sfr::TMOD, 0x08},
    {3158, Bind::Bit, sfr::CKCON, 0x08},
    {3055, Bind::PinBit, static_cast<uint32_t>(Vtr::PORT_T0), 0x01},
    {3059, Bind::PinBit, static_cast<uint32_t>(Vtr::PORT_T0), 0x02},
};

constexpr ControlSpec Timer1Controls[] = {
    {0, K::Group, "Timer/Counter 1", ""},
    {0, K::Group, "Mode", "Timer/Counter 1"},
    {2025, K::Combo, "", "Mode", Modes1},
    {2026, K::Combo, "", "Mode", Kinds},
    {2027, K::Edit, "TCON:", "Mode"},
    {2028, K::Edit, "TMOD:", "Mode"},
    {0, K::Group, "Control", "Timer/Counter 1"},
    {2029, K::Edit, "TH1:", "Control"},
    {2030, K::Edit, "TL1:", "Control"},
    {2031, K::ReadOnly, "Status:", "Control"},
    {2003, K::Check, "TR1", "Control"},
    {2002, K::Check, "TF1", "Control"},
    {2032, K::Check, "GATE", "Control"},
    {3157, K::Check, "T1M", "Control"},
    {0, K::Group, "Control pins", "Timer/Counter 1"},
    {2001, K::Check, "T1 Pin", "Control pins"},
    {2033, K::Check, "GATE1 pin", "Control pins"},
};
// Timer 1 mirrors timer 0 one nibble up in TMOD (0x30, 0x40, 0x80). It uses TCON 0x40 and 0x80,
// T1M at CKCON 0x10, and pins at 0x10 and 0x20 of the T1 port register.
constexpr Binding Timer1Bindings[] = {
    {2025, Bind::Field, sfr::TMOD, 0x30},
    {2026, Bind::Field, sfr::TMOD, 0x40},
    {2027, Bind::Byte, sfr::TCON},
    {2028, Bind::Byte, sfr::TMOD},
    {2029, Bind::Byte, sfr::TH1},
    {2030, Bind::Byte, sfr::TL1},
    {2003, Bind::Bit, sfr::TCON, 0x40},
    {2002, Bind::Bit, sfr::TCON, 0x80},
    {2032, Bind::Bit, sfr::TMOD, 0x80},
    {3157, Bind::Bit, sfr::CKCON, 0x10},
    {2001, Bind::PinBit, static_cast<uint32_t>(Vtr::PORT_T1), 0x10},
    {2033, Bind::PinBit, static_cast<uint32_t>(Vtr::PORT_T1), 0x20},
};

// "Run" while the timer counts by the gate rule.
class Timer0Presenter : public DialogPresenter {
  public:
    Timer0Presenter() : DialogPresenter(Timer0Controls, Timer0Bindings) {}

  protected:
    void RunModel() override { Timer0Callback(); }
    std::pair<uint32_t, uint32_t> SnapshotRange() const override { return {sfr::TCON, 7}; }
    void ShowComputed(DialogSink &sink) override {
        // The timer runs when TR0 is set and either GATE is clear or the GATE0 pin (port bit 0x02)
        // is high. For example, TR0 = 1 and GATE = 1 with the pin low shows Stop.
        const bool run =
            (Sfr(sfr::TCON) & 0x10) && (!(Sfr(sfr::TMOD) & 0x08) || (VtrValue(Vtr::PORT_T0) & 0x02));
        ShowText(sink, 3061, run ? "Run" : "Stop");
    }
};

class Timer1Presenter : public DialogPresenter {
  public:
    Timer1Presenter() : DialogPresenter(Timer1Controls, Timer1Bindings) {}

  protected:
    void RunModel() override { Timer1Callback(); }
    std::pair<uint32_t, uint32_t> SnapshotRange() const override { return {sfr::TCON, 7}; }
    void ShowComputed(DialogSink &sink) override {
        // With timer 0 in mode 3, timer 1 counts as running regardless of TR1, leaving only the
        // gate condition able to stop it.
        const bool timer0Mode3 = (Sfr(sfr::TMOD) & 0x03) == 0x03;
        const bool run = ((Sfr(sfr::TCON) & 0x40) || timer0Mode3) &&
                         (!(Sfr(sfr::TMOD) & 0x80) || (VtrValue(Vtr::PORT_T1) & 0x20));
        ShowText(sink, 2031, run ? "Run" : "Stop");
    }
};

} // namespace

std::unique_ptr<DialogPresenter> MakeTimer0Presenter() {
    return std::make_unique<Timer0Presenter>();
}
std::unique_ptr<DialogPresenter> MakeTimer1Presenter() {
    return std::make_unique<Timer1Presenter>();
}

} // namespace agsi
