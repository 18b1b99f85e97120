// The dialog "Serial Peripheral Interface": registers only, no model.
#include "agsi/dialog/presenters.h"
#include "agsi/dialoghelpers.h"
#include "agsi/plugin.h"
#include "agsi/sfr.h"

namespace agsi {

namespace {

using K = ControlKind;

// Indexed by the three-bit position from ClockPosition. Entry n divides the external clock by
// 2^(n+2), matching the shift in ShowComputed: n = 3 gives Fosc / 32.
constexpr const char *ClockRates[] = {"Fosc / 4",  "Fosc / 8",   "Fosc / 16",  "Fosc / 32",
                                      "Fosc / 64", "Fosc / 128", "Fosc / 256", "Fosc / 512"};

// Rows with id 0 are groups or labels, and the last text field names the group a row sits in. The
// eight SSxO checkboxes have empty captions and rely on the label row above them, which reads from
// bit 7 down to bit 0.
constexpr ControlSpec SpiControls[] = {
    {0, K::Group, "Control", ""},
    {3199, K::Edit, "SPCR:", "Control"},
    {3158, K::Check, "SPIE (Interrupt Enable)", "Control"},
    {3200, K::Check, "SPE (Enable)", "Control"},
    {3202, K::Check, "MSTR (Master)", "Control"},
    {3203, K::Check, "CPOL (Clock Polarity)", "Control"},
    {3204, K::Check, "CPHA (Clock Phase)", "Control"},
    {3206, K::Combo, "Clock Rate:", "Control", ClockRates},
    {3207, K::ReadOnly, "SPI Master Clock:", "Control"},
    {0, K::Group, "Status", ""},
    {3211, K::ReadOnly, "SPSR:", "Status"},
    {3208, K::Check, "SPIF (Data Transfer)", "Status"},
    {3209, K::Check, "WCOL (Write Collision)", "Status"},
    {3210, K::Check, "MODF (Mode Fault)", "Status"},
    {0, K::Group, "Data", ""},
    {3212, K::Edit, "SPDR:", "Data"},
    {0, K::Group, "Slave Select", ""},
    {3213, K::Check, "SS Pin", "Slave Select"},
    {3214, K::Edit, "SSCR:", "Slave Select"},
    {0, K::Group, "SSxO Pins", ""},
    {0, K::Label, "7          Bits          0", "SSxO Pins"},
    {3215, K::Check, "", "SSxO Pins"},
    {3216, K::Check, "", "SSxO Pins"},
    {3217, K::Check, "", "SSxO Pins"},
    {3218, K::Check, "", "SSxO Pins"},
    {3219, K::Check, "", "SSxO Pins"},
    {3220, K::Check, "", "SSxO Pins"},
    {3221, K::Check, "", "SSxO Pins"},
    {3222, K::Check, "", "SSxO Pins"},
};
// The clock-rate combo (3206) and the master clock (3207) have no entry here because ShowComputed
// and OnSelected handle them. The SS Pin box reads bit 0x100 of the SPI port's virtual register
// rather than an SFR.
constexpr Binding Bindings[] = {
    {3199, Bind::Byte, sfr::SPCR},        {3158, Bind::Bit, sfr::SPCR, 0x80},
    {3200, Bind::Bit, sfr::SPCR, 0x40},   {3202, Bind::Bit, sfr::SPCR, 0x10},
    {3203, Bind::Bit, sfr::SPCR, 0x08},   {3204, Bind::Bit, sfr::SPCR, 0x04},
    {3211, Bind::Byte, sfr::SPSR},        {3208, Bind::Shown, sfr::SPSR, 0x80},
    {3209, Bind::Shown, sfr::SPSR, 0x40}, {3210, Bind::Shown, sfr::SPSR, 0x10},
    {3212, Bind::Byte, sfr::SPDR},        {3213, Bind::PinBit, static_cast<uint32_t>(Vtr::PORT_SPI), 0x100},
    {3214, Bind::Byte, sfr::SSCR},        {3215, Bind::Shown, sfr::SSCR, 0x80},
    {3216, Bind::Shown, sfr::SSCR, 0x40}, {3217, Bind::Shown, sfr::SSCR, 0x20},
    {3218, Bind::Shown, sfr::SSCR, 0x10}, {3219, Bind::Shown, sfr::SSCR, 0x08},
    {3220, Bind::Shown, sfr::SSCR, 0x04}, {3221, Bind::Shown, sfr::SSCR, 0x02},
    {3222, Bind::Shown, sfr::SSCR, 0x01},
};

// The clock-rate position: SPR2, SPR1, SPR0 as a number.
int ClockPosition(uint8_t spcr) {
    // SPR2 sits at bit 5 of SPCR and moves down to bit 2, while SPR1:SPR0 stay at bits 1:0. For
    // example, SPCR 0x21 gives 0x04 | 0x01 = 5.
    return ((spcr & 0x20) >> 3) | (spcr & 0x03);
}

class SpiPresenter : public DialogPresenter {
  public:
    SpiPresenter() : DialogPresenter(SpiControls, Bindings) {}

  protected:
    void ShowComputed(DialogSink &sink) override {
        // The combo index and the master-clock text both derive from this one position, so they
        // always agree. With a 12000000 external clock and n = 3 the text reads 12000000 >> 5 =
        // 375000.
        const int n = ClockPosition(Sfr(sfr::SPCR));
        ShowIndex(sink, 3206, n);
        ShowText(sink, 3207, std::to_string(HostCallbacks.AgsiGetExternalClockRate() >> (n + 2)));
    }
    void OnSelected(DialogSink &, int id, int index) override {
        // Indices outside 0..7 are ignored, so the encoding below can never reach bits beyond
        // SPR2:SPR0.
        if (id != 3206 || index < 0 || index > 7) return;
        // This reverses ClockPosition: index bit 2 returns to bit 5 and bits 1:0 stay in place.
        // Mask 0x23 confines the write to those three bits, so index 6 writes 0x22 and leaves
        // SPIE, SPE, MSTR, CPOL and CPHA unchanged.
        HostCallbacks.AgsiWriteSFR(sfr::SPCR, ((index & 4) << 3) | (index & 3), 0x23);
        WriteSfrAndRefresh(sfr::SPCR);
    }
};

} // namespace

std::unique_ptr<DialogPresenter> MakeSpiPresenter() {
    return std::make_unique<SpiPresenter>();
}

} // namespace agsi
