// The dialog "Timer/Counter 2" of the 8052-style timer 2.
#include "agsi/timer2.h"
#include "agsi/dialog/presenters.h"
#include "agsi/dialoghelpers.h"
#include "agsi/sfr.h"

namespace agsi {

namespace {

using K = ControlKind;

// Mode (3113) is read-only text built from T2CON. T2 (3116) and RLD (3117) are 16-bit edits with
// no binding; the overrides below display and store them.
constexpr ControlSpec Timer2Controls[] = {
    {0, K::Group, "Timer/Counter 2", ""},
    {3113, K::ReadOnly, "Mode:", "Timer/Counter 2"},
    {3115, K::Edit, "T2CON:", "Timer/Counter 2"},
    {3116, K::Edit, "T2:", "Timer/Counter 2"},
    {3117, K::Edit, "RLD:", "Timer/Counter 2"},
    {3122, K::Check, "TR2", "Timer/Counter 2"},
    {3123, K::Check, "C/T2", "Timer/Counter 2"},
    {3124, K::Check, "CP/RL2", "Timer/Counter 2"},
    {3125, K::Check, "EXEN2", "Timer/Counter 2"},
    {3126, K::Check, "TCLK", "Timer/Counter 2"},
    {3127, K::Check, "RCLK", "Timer/Counter 2"},
    {3128, K::Check, "T2M", "Timer/Counter 2"},
    {0, K::Group, "I/O", "Timer/Counter 2"},
    {3118, K::Check, "T2EX", "I/O"},
    {3119, K::Check, "T2 Pin", "I/O"},
    {0, K::Group, "IRQ", "Timer/Counter 2"},
    {3120, K::Check, "TF2", "IRQ"},
    {3121, K::Check, "EXF2", "IRQ"},
};
// T2CON bits as bound here: TF2 0x80, EXF2 0x40, RCLK 0x20, TCLK 0x10, EXEN2 0x08, TR2 0x04, C/T2
// 0x02, CP/RL2 0x01. T2M lives in CKCON bit 0x20, and both pin boxes use the T2 port's virtual
// register.
constexpr Binding Bindings[] = {
    {3115, Bind::Byte, sfr::T2CON},
    {3122, Bind::Bit, sfr::T2CON, 0x04},
    {3123, Bind::Bit, sfr::T2CON, 0x02},
    {3124, Bind::Bit, sfr::T2CON, 0x01},
    {3125, Bind::Bit, sfr::T2CON, 0x08},
    {3126, Bind::Bit, sfr::T2CON, 0x10},
    {3127, Bind::Bit, sfr::T2CON, 0x20},
    {3120, Bind::Bit, sfr::T2CON, 0x80},
    {3121, Bind::Bit, sfr::T2CON, 0x40},
    {3128, Bind::Bit, sfr::CKCON, 0x20},
    {3118, Bind::PinBit, static_cast<uint32_t>(Vtr::PORT_T2), 0x02},
    {3119, Bind::PinBit, static_cast<uint32_t>(Vtr::PORT_T2), 0x01},
};

// Checks run in priority order. TR2 clear reports disabled whatever else is set. Either RCLK or
// TCLK then means baud rate generator, taking precedence over CP/RL2. For example, 0x36 gives
// "Counter: Baud rate generator".
const char *ModeText(uint8_t t2con) {
    if (!(t2con & 0x04)) return "Timer/Counter disabled";
    const bool counter = t2con & 0x02;
    if (t2con & 0x30) return counter ? "Counter: Baud rate generator" : "Timer: Baud rate generator";
    if (t2con & 0x01) return counter ? "Counter: 16 Bit capture" : "Timer: 16 Bit capture";
    return counter ? "Counter: 16 Bit auto-reload" : "Timer: 16 Bit auto-reload";
}

class Timer2Presenter : public DialogPresenter {
  public:
    Timer2Presenter() : DialogPresenter(Timer2Controls, Bindings) {}

  protected:
    // Fills the mode text before the first refresh, since ModeText(0) always returns the disabled
    // text.
    void OnSetUp(DialogSink &sink) override { sink.SetText(3113, ModeText(0)); }
    void RunModel() override { Timer2Callback(); }
    void ShowComputed(DialogSink &sink) override {
        ShowText(sink, 3113, ModeText(Sfr(sfr::T2CON)));
        // TH2 is the high byte, so TH2 0x12 and TL2 0x34 display as the word 0x1234.
        ShowText(sink, 3116, FormatWord(Sfr(sfr::TH2) * 256u + Sfr(sfr::TL2)));
        ShowText(sink, 3117, FormatWord(Sfr(sfr::RLDH) * 256u + Sfr(sfr::RLDL)));
    }
    void OnEditLeft(DialogSink &sink, int id) override {
        Edit edit(*this, sink, id);
        // A negative result from EditToSfrPair means the entry was rejected. Only on success are
        // both halves written and refreshed.
        if (id == 3116 && EditToSfrPair(edit, sfr::TL2, sfr::TH2) >= 0) {
            WriteSfrAndRefresh(sfr::TH2);
            WriteSfrAndRefresh(sfr::TL2);
        }
        if (id == 3117 && EditToSfrPair(edit, sfr::RLDL, sfr::RLDH) >= 0) {
            WriteSfrAndRefresh(sfr::RLDL);
            WriteSfrAndRefresh(sfr::RLDH);
        }
    }
};

} // namespace

std::unique_ptr<DialogPresenter> MakeTimer2Presenter() {
    return std::make_unique<Timer2Presenter>();
}

} // namespace agsi
