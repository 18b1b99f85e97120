/*
 * Lays out UART0 and UART1 over their TableWindow tables; neither has a pin row, so nothing hides
 * in hardware projects.
 */
#include "app/windows/ui/UartForms.h"

#include "app/windows/TableWindow.h"

TUart0Form::TUart0Form(QWidget *parent)
    : TRegisterForm(
          std::make_unique<TableWindow>(Uart0Table()), "TUart0Form", "UART0",
          {
              {"UART0 registers", {"Serial_mode"}},
              {"UART0 registers", {"SCON_Edit", "RI", "TI", "RB8", "TB8"}, false, "Control Registers"},
              {"UART0 registers", {"#", "REN", "SM2", "SM1", "SM0"}, false, "Control Registers"},
              {"UART0 registers", {"PCON_Edit", "SMOD"}, false, "Control Registers"},
              {"UART0 registers", {"SBUF_Edit"}, false, "Receiver Data Register"},
          },
          parent) {}

// UART1's lowercase "scon1_edit" gets the label "scon1_label" from EditLabelName; its PCON row
// starts with a "#" blank, so SMOD1 lines up under the bit boxes above without an edit of its own.
TUart1Form::TUart1Form(QWidget *parent)
    : TRegisterForm(
          std::make_unique<TableWindow>(Uart1Table()), "TUart1Form", "UART1",
          {
              {"UART1 registers", {"Serial_mode"}},
              {"UART1 registers", {"scon1_edit", "RI1", "TI1", "RB18", "TB18"}, false, "Control Registers"},
              {"UART1 registers", {"#", "REN1", "SM12", "SM11", "SM10"}, false, "Control Registers"},
              {"UART1 registers", {"#", "SMOD1"}, false, "Control Registers"},
              {"UART1 registers", {"sbuf1_edit"}, false, "Receiver Data Register"},
          },
          parent) {}
