// The dialogs "Serial Channel 0" and "Serial Channel 1". Their refresh runs no model.
#include "agsi/buildconfig.h"
#include "agsi/dialog/presenters.h"
#include "agsi/sfr.h"

namespace agsi {

namespace {

using K = ControlKind;

// The item index equals the SCON mode field in bits 7:6.
constexpr const char *Modes[] = {"0: 8 Bit Shift Register", "1: 8 Bit var. Baudrate",
                                 "2: 9 Bit fix. Baudrate", "3: 9 Bit var. Baudrate"};

// Both baud-rate texts have no binding and are computed in ShowComputed. Rows with an empty group
// sit at the top level.
constexpr ControlSpec Uart0Controls[] = {
    {3066, K::Combo, "Mode:", "", Modes},
    {3067, K::Edit, "SCON0:", ""},
    {3068, K::Edit, "SBUF0:", ""},
    {3071, K::Check, "SM2_0", ""},
    {3073, K::Check, "REN0", ""},
    {3072, K::Check, "TB8_0", ""},
    {3074, K::Check, "RB8_0", ""},
    {0, K::Group, "Baudrate", ""},
    {3075, K::Check, "SMOD0", "Baudrate"},
    {3110, K::Check, "RCLK", "Baudrate"},
    {3111, K::Check, "TCLK", "Baudrate"},
    {3069, K::ReadOnly, "Transmit Baudrate:", "Baudrate"},
    {3112, K::ReadOnly, "Receive Baudrate:", "Baudrate"},
    {0, K::Group, "IRQ", ""},
    {3076, K::Check, "TI0", "IRQ"},
    {3077, K::Check, "RI0", "IRQ"},
};
// The RCLK and TCLK boxes write T2CON bits 0x20 and 0x10 directly, and SMOD0 is PCON bit 0x80.
constexpr Binding Uart0Bindings[] = {
    {3066, Bind::Field, sfr::SCON0, 0xC0}, {3067, Bind::Byte, sfr::SCON0},
    {3068, Bind::Byte, sfr::SBUF0},        {3071, Bind::Bit, sfr::SCON0, 0x20},
    {3073, Bind::Bit, sfr::SCON0, 0x10},   {3072, Bind::Bit, sfr::SCON0, 0x08},
    {3074, Bind::Bit, sfr::SCON0, 0x04},   {3075, Bind::Bit, sfr::PCON, 0x80},
    {3110, Bind::Bit, sfr::T2CON, 0x20},   {3111, Bind::Bit, sfr::T2CON, 0x10},
    {3076, Bind::Bit, sfr::SCON0, 0x02},   {3077, Bind::Bit, sfr::SCON0, 0x01},
};

constexpr ControlSpec Uart1Controls[] = {
    {3099, K::Combo, "Mode:", "", Modes},
    {3100, K::Edit, "SCON1:", ""},
    {3101, K::Edit, "SBUF1:", ""},
    {3103, K::Check, "SM2_1", ""},
    {3104, K::Check, "REN1", ""},
    {3102, K::Check, "TB8_1", ""},
    {3105, K::Check, "RB8_1", ""},
    {0, K::Group, "Baudrate", ""},
    {3106, K::Check, "SMOD1", "Baudrate"},
    {3109, K::ReadOnly, "Baudrate:", "Baudrate"},
    {0, K::Group, "IRQ", ""},
    {3107, K::Check, "TI1", "IRQ"},
    {3108, K::Check, "RI1", "IRQ"},
};
// SMOD1 is PCON bit 0x40, separate from channel 0's 0x80. Channel 1 has no timer 2 controls.
constexpr Binding Uart1Bindings[] = {
    {3099, Bind::Field, sfr::SCON1, 0xC0}, {3100, Bind::Byte, sfr::SCON1},
    {3101, Bind::Byte, sfr::SBUF1},        {3103, Bind::Bit, sfr::SCON1, 0x20},
    {3104, Bind::Bit, sfr::SCON1, 0x10},   {3102, Bind::Bit, sfr::SCON1, 0x08},
    {3105, Bind::Bit, sfr::SCON1, 0x04},   {3106, Bind::Bit, sfr::PCON, 0x40},
    {3107, Bind::Bit, sfr::SCON1, 0x02},   {3108, Bind::Bit, sfr::SCON1, 0x01},
};

// Baud rates of a channel from the SFR space just read, the clock rate f and the doubling bit.
class UartPresenter : public DialogPresenter {
  protected:
    using DialogPresenter::DialogPresenter;

    // Uses integer division, so every rate truncates, and 0 stands for no usable rate. Modes 0 and
    // 2 are fixed fractions of f. Modes 1 and 3 come from timer 2 when both flags allow it,
    // otherwise from timer 1.
    int64_t ModeRate(uint8_t scon, bool doubled, bool fromTimer2, bool timer2Flag) const {
        const int64_t f = HostCallbacks.AgsiGetExternalClockRate();
        const int64_t d = doubled ? 2 : 1;
        switch (scon >> 6) {
        case 0:
            return f / 12;
        case 2:
            // For example, f = 11059200 with the doubling bit gives 2 * 11059200 / 64 = 345600.
            return d * f / 64;
        default:
            break;
        }
        if (fromTimer2 && timer2Flag) {
            const uint8_t t2con = Sfr(sfr::T2CON);
            // Timer 2 gives no rate while stopped (TR2 clear) or counting external pulses (C/T2
            // set). The doubling bit does not apply on this path.
            if (!(t2con & 0x04) || (t2con & 0x02)) return 0;
            const int64_t reload = Sfr(sfr::RLDH) * 256 + Sfr(sfr::RLDL);
            // The reload is at most 65535, so the divisor is never zero. For example, reload
            // 0xFFDC (65500) with f = 11059200 gives 11059200 / (32 * 36) = 9600.
            return f / (32 * (65536 - reload));
        }
        const uint8_t tmod = Sfr(sfr::TMOD), tcon = Sfr(sfr::TCON);
        // Timer 1 counts when TR1 is set or timer 0 is in mode 3, the same rule as the timer 1
        // dialog.
        const bool runs = (tcon & 0x40) || (tmod & 0x03) == 0x03;
        // Bits 0x70 cover timer 1's C/T and mode, so only mode 2 with C/T clear (a reloading
        // timer) yields a rate; anything else gives 0.
        if ((tmod & 0x70) != 0x20 || !runs) return 0;
        const int64_t p = (Sfr(sfr::CKCON) & 0x10) ? 4 : 12;
        // For example, f = 11059200, TH1 = 0xFD (253), no T1M and no doubling give 11059200 / (12
        // * 32 * 3) = 9600. TH1 = 0 gives a factor of 256, so the divisor is never zero.
        return d * f / (p * 32 * (256 - Sfr(sfr::TH1)));
    }
};

class Uart0Presenter : public UartPresenter {
  public:
    Uart0Presenter() : UartPresenter(Uart0Controls, Uart0Bindings) {}

  protected:
    // Timer 2 clocks the channel only in the builds whose timer 2 is the 8052-style one; elsewhere the
    // baud rates come from timer 1, since no timer 2 pulse ever reaches the channel there.
    void OnSetUp(DialogSink &sink) override {
        sink.SetEnabled(3110, Timer2Clocks());
        sink.SetEnabled(3111, Timer2Clocks());
    }
    void ShowComputed(DialogSink &sink) override {
        const uint8_t scon = Sfr(sfr::SCON0), t2con = Sfr(sfr::T2CON);
        const bool doubled = Sfr(sfr::PCON) & 0x80;
        // Transmit checks TCLK (T2CON 0x10) and receive checks RCLK (0x20) when choosing timer 2,
        // so the two rates can differ.
        ShowText(sink, 3069, std::to_string(ModeRate(scon, doubled, Timer2Clocks(), t2con & 0x10)));
        ShowText(sink, 3112, std::to_string(ModeRate(scon, doubled, Timer2Clocks(), t2con & 0x20)));
    }

  private:
    static bool Timer2Clocks() { return ConfigOf(Build).Has(Peripheral::Timer2); }
};

class Uart1Presenter : public UartPresenter {
  public:
    Uart1Presenter() : UartPresenter(Uart1Controls, Uart1Bindings) {}

  protected:
    void ShowComputed(DialogSink &sink) override {
        // Channel 1 never takes the timer 2 path, so its rate comes from the fixed modes or timer
        // 1 alone.
        ShowText(sink, 3109, std::to_string(ModeRate(Sfr(sfr::SCON1), Sfr(sfr::PCON) & 0x40, false, false)));
    }
};

} // namespace

std::unique_ptr<DialogPresenter> MakeUart0Presenter() {
    return std::make_unique<Uart0Presenter>();
}
std::unique_ptr<DialogPresenter> MakeUart1Presenter() {
    return std::make_unique<Uart1Presenter>();
}

} // namespace agsi
