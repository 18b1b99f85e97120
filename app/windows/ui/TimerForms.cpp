/*
 * Builds Timer/Counter 0 and 1 from one row list that differs only in the timer number.
 */
#include "app/windows/ui/TimerForms.h"

#include "app/windows/TableWindow.h"

namespace {

// For n = "1" the rows name Timer1_mode, TF1, TR1, T1M, T1_pin, GATE1_pin, TH1_Edit and TL1_Edit;
// GATE, CT, M1 and M0 keep the same names for both timers.
std::vector<FormRow> TimerRows(const std::string &n) {
    // One group captioned like the window holds every control.
    const std::string all = "Timer/Counter " + n;
    return {
        {all, {"Timer" + n + "_mode"}},
        {all, {"Timer" + n + "_function"}},
        {all, {"TCON_Edit", "TF" + n, "TR" + n}, false, "Control Registers"},
        {all, {"TMOD_Edit", "GATE", "CT", "M1", "M0"}, false, "Control Registers"},
        {all, {"T" + n + "M"}, false, "Control Registers"},
        {all, {"T" + n + "_pin", "GATE" + n + "_pin"}, true, "Control Pins"},
        {all, {"TH" + n + "_Edit", "TL" + n + "_Edit"}},
    };
}

} // namespace

TTimer0Form::TTimer0Form(QWidget *parent)
    : TRegisterForm(std::make_unique<TableWindow>(Timer0Table()), "TTimer0Form", "Timer/Counter 0",
                    TimerRows("0"), parent) {}

TTimer1Form::TTimer1Form(QWidget *parent)
    : TRegisterForm(std::make_unique<TableWindow>(Timer1Table()), "TTimer1Form", "Timer/Counter 1",
                    TimerRows("1"), parent) {}
