#include "app/windows/ui/UartForms.h"

#include "app/windows/TableWindow.h"

TUart0Form::TUart0Form(QWidget *parent)
    : TRegisterForm(std::make_unique<TableWindow>(Uart0Table()), "TUart0Form", "UART0",
                    {
                        {"", {"Serial_mode"}},
                        {"Control Registers", {"SCON_Edit", "RI", "TI", "RB8", "TB8"}},
                        {"Control Registers", {"#", "REN", "SM2", "SM1", "SM0"}},
                        {"Control Registers", {"PCON_Edit", "SMOD"}},
                        {"Receiver Data Register", {"SBUF_Edit"}},
                    },
                    parent) {}

TUart1Form::TUart1Form(QWidget *parent)
    : TRegisterForm(std::make_unique<TableWindow>(Uart1Table()), "TUart1Form", "UART1",
                    {
                        {"", {"Serial_mode"}},
                        {"Control Registers", {"scon1_edit", "RI1", "TI1", "RB18", "TB18"}},
                        {"Control Registers", {"#", "REN1", "SM12", "SM11", "SM10"}},
                        {"Control Registers", {"#", "SMOD1"}},
                        {"Receiver Data Register", {"sbuf1_edit"}},
                    },
                    parent) {}
