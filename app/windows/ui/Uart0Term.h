#pragma once
// "UART0 terminal": UART 0's side of the PC, in the simulator or over a PC serial port.

#include "app/windows/ui/UartTermForm.h"

class TUart0MemoForm : public TUartMemoForm {
    Q_OBJECT
  public:
    explicit TUart0MemoForm(QWidget *parent = nullptr);
};

// Its project-file section.
inline constexpr const char *Uart0TermSection = "Uart0Term";
