// The dialog "External Interrupts": one row per input INT0 to INT6 with its pin, flag, enable, priority
// and (INT0, INT1) mode boxes.
#include "agsi/dialog/presenters.h"
#include "agsi/plugin.h"
#include "agsi/sfr.h"

namespace agsi {

namespace {

using K = ControlKind;
// PinBit bindings keep a Vtr number in reg, so the pin register is converted once here.
constexpr uint32_t EXTINT = static_cast<uint32_t>(Vtr::EXTINT);

constexpr ControlSpec ExtIntControls[] = {
    {0, K::Group, "External Interrupts", ""}, {0, K::Group, "Pins", "External Interrupts"},
    {3158, K::Check, "INT0 Pin", "Pins"},     {3162, K::Check, "INT1 Pin", "Pins"},
    {3163, K::Check, "INT2 Pin", "Pins"},     {3164, K::Check, "INT3 Pin", "Pins"},
    {3165, K::Check, "INT4 Pin", "Pins"},     {3166, K::Check, "INT5 Pin", "Pins"},
    {3167, K::Check, "INT6 Pin", "Pins"},     {0, K::Group, "Flags", "External Interrupts"},
    {3168, K::Check, "IE0", "Flags"},         {3169, K::Check, "IE1", "Flags"},
    {3170, K::Check, "INT2F", "Flags"},       {3171, K::Check, "INT3F", "Flags"},
    {3172, K::Check, "INT4F", "Flags"},       {3173, K::Check, "INT5F", "Flags"},
    {3174, K::Check, "INT6F", "Flags"},       {0, K::Group, "Enable", "External Interrupts"},
    {3175, K::Check, "EX0", "Enable"},        {3176, K::Check, "EX1", "Enable"},
    {3177, K::Check, "EINT2", "Enable"},      {3178, K::Check, "EINT3", "Enable"},
    {3179, K::Check, "EINT4", "Enable"},      {3180, K::Check, "EINT5", "Enable"},
    {3181, K::Check, "EINT6", "Enable"},      {0, K::Group, "Priority", "External Interrupts"},
    {3182, K::Check, "PX0", "Priority"},      {3183, K::Check, "PX1", "Priority"},
    {3184, K::Check, "PINT2", "Priority"},    {3185, K::Check, "PINT3", "Priority"},
    {3186, K::Check, "PINT4", "Priority"},    {3187, K::Check, "PINT5", "Priority"},
    {3188, K::Check, "PINT6", "Priority"},    {0, K::Group, "Mode", "External Interrupts"},
    {3189, K::Check, "IT0", "Mode"},          {3190, K::Check, "IT1", "Mode"},
};
// The pin boxes are bits 0x01 to 0x40 of the external-interrupt VTR, for INT0 to INT6. The flag,
// enable, priority and mode boxes are SFR bits, so a click writes the SFR and refreshes through
// the generic bindings.
constexpr Binding ExtIntBindings[] = {
    {3158, Bind::PinBit, EXTINT, 0x01}, {3162, Bind::PinBit, EXTINT, 0x02},
    {3163, Bind::PinBit, EXTINT, 0x04}, {3164, Bind::PinBit, EXTINT, 0x08},
    {3165, Bind::PinBit, EXTINT, 0x10}, {3166, Bind::PinBit, EXTINT, 0x20},
    {3167, Bind::PinBit, EXTINT, 0x40}, {3168, Bind::Bit, sfr::TCON, 0x02},
    {3169, Bind::Bit, sfr::TCON, 0x08}, {3170, Bind::Bit, sfr::EIF, 0x01},
    {3171, Bind::Bit, sfr::EIF, 0x02},  {3172, Bind::Bit, sfr::EIF, 0x04},
    {3173, Bind::Bit, sfr::EIF, 0x08},  {3174, Bind::Bit, sfr::EIF, 0x10},
    {3175, Bind::Bit, sfr::IE, 0x01},   {3176, Bind::Bit, sfr::IE, 0x04},
    {3177, Bind::Bit, sfr::EIE, 0x01},  {3178, Bind::Bit, sfr::EIE, 0x02},
    {3179, Bind::Bit, sfr::EIE, 0x04},  {3180, Bind::Bit, sfr::EIE, 0x08},
    {3181, Bind::Bit, sfr::EIE, 0x10},  {3182, Bind::Bit, sfr::IP, 0x01},
    {3183, Bind::Bit, sfr::IP, 0x04},   {3184, Bind::Bit, sfr::EIP, 0x01},
    {3185, Bind::Bit, sfr::EIP, 0x02},  {3186, Bind::Bit, sfr::EIP, 0x04},
    {3187, Bind::Bit, sfr::EIP, 0x08},  {3188, Bind::Bit, sfr::EIP, 0x10},
    {3189, Bind::Bit, sfr::TCON, 0x01}, {3190, Bind::Bit, sfr::TCON, 0x04},
};

// Rows INT2 to INT6: pin, flag, enable and priority box of each.
constexpr int Row(int input, int column) {
    // Columns are 0 pins, 1 flags, 2 enables and 3 priorities. Pin ids jump after INT0: Row(2, 0)
    // is 3161 + 2 = 3163, while Row(2, 1) is 3168 + 2 = 3170, the INT2F box.
    constexpr int first[] = {3158, 3168, 3175, 3182}; // INT0 of each column; the pins skip 3159..3161
    return column == 0 && input > 0 ? 3161 + input : first[column] + input;
}

class ExtIntPresenter : public DialogPresenter {
  public:
    ExtIntPresenter() : DialogPresenter(ExtIntControls, ExtIntBindings) {}

  protected:
    // Runs each time the dialog opens. Other builds return at once and keep every row enabled
    // here.
    void OnSetUp(DialogSink &sink) override {
        if (Build != PluginBuild::Arvel && Build != PluginBuild::Corrin) return;
        // These builds have no INT2 to INT6 requests: only the pins stay usable (without "-h").
        for (int input = 2; input <= 6; ++input)
            for (int column = 1; column < 4; ++column)
                sink.SetEnabled(Row(input, column), false);
    }
    // Only the Esker build ties rows INT3 to INT6 to compare channels 0 to 3.
    void ShowComputed(DialogSink &sink) override {
        if (Build != PluginBuild::Esker) return;
        // A channel of the compare unit in compare mode owns its row's flag.
        for (int channel = 0; channel < 4; ++channel) {
            // Channel n's mode is CCEN bits 2n+1 and 2n, and the value 2 means compare. E.g. CCEN
            // = 0x20: channel 2 gives (0x20 >> 4) & 3 = 2, so the row of INT5 is disabled.
            const bool compares = ((Sfr(sfr::CCEN) >> (2 * channel)) & 0x03) == 0x02;
            const int input = 3 + channel;
            // The sink is touched only when a channel's mode changes, except on this presenter's
            // first refresh, which sets every row once.
            if (compares == compareShown_[channel] && !firstShown_) continue;
            compareShown_[channel] = compares;
            for (int column = 1; column < 4; ++column)
                sink.SetEnabled(Row(input, column), !compares);
            // The pin box also stays disabled under "-h", as SetUp left the PinBit boxes.
            sink.SetEnabled(Row(input, 0), !compares && !OptionH);
        }
        firstShown_ = false;
    }

  private:
    // The compare state last sent for each channel; it starts false, which matches rows that are
    // all enabled.
    bool compareShown_[4] = {};
    bool firstShown_ = true;
};

} // namespace

std::unique_ptr<DialogPresenter> MakeExtIntPresenter() {
    return std::make_unique<ExtIntPresenter>();
}

} // namespace agsi
