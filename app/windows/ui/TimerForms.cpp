#include "app/windows/ui/TimerForms.h"

#include "app/windows/TableWindow.h"

namespace {

std::vector<FormRow> TimerRows(const std::string &n) {
    return {
        {"", {"Timer" + n + "_mode"}},
        {"", {"Timer" + n + "_function"}},
        {"Control Registers", {"TCON_Edit", "TF" + n, "TR" + n}},
        {"Control Registers", {"TMOD_Edit", "GATE", "CT", "M1", "M0"}},
        {"Control Registers", {"T" + n + "M"}},
        {"Control Pins", {"T" + n + "_pin", "GATE" + n + "_pin"}, true},
        {"", {"TH" + n + "_Edit", "TL" + n + "_Edit"}},
    };
}

} // namespace

TTimer0Form::TTimer0Form(QWidget *parent)
    : TRegisterForm(std::make_unique<TableWindow>(Timer0Table()), "TTimer0Form", "Timer/Counter 0",
                    TimerRows("0"), parent) {}

TTimer1Form::TTimer1Form(QWidget *parent)
    : TRegisterForm(std::make_unique<TableWindow>(Timer1Table()), "TTimer1Form", "Timer/Counter 1",
                    TimerRows("1"), parent) {}
