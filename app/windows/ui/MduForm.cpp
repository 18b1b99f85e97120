/*
 * Builds the MDU form as a TRegisterForm over a newly made MduWindow, giving it an object name, a
 * title and its controls.
 */
#include "app/windows/ui/MduForm.h"

#include "app/windows/MduWindow.h"

// Each of the six entries pairs the same caption with its own list of component names.
TMDUForm::TMDUForm(QWidget *parent)
    : TRegisterForm(std::make_unique<MduWindow>(), "TMDUForm", "Multiplication/Division Unit",
                    {
                        {"MDU Registers", {"MD0_Edit", "MD1_Edit"}},
                        {"MDU Registers", {"MD2_Edit", "MD3_Edit"}},
                        {"MDU Registers", {"MD4_Edit", "MD5_Edit"}},
                        {"MDU Registers", {"ARCON_Edit", "MDEF", "MDOV", "SLR"}},
                        {"MDU Registers", {"#SC", "Shift4", "Shift3", "Shift2", "Shift1", "Shift0"}},
                        {"MDU Registers", {"#Status:", "Status"}},
                    },
                    parent) {}
