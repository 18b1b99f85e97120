#pragma once
// "UART1 terminal": UART 1's side of the PC, in the simulator or over a PC serial port.

#include "app/windows/ui/UartTermForm.h"

class TUart1MemoForm : public TUartMemoForm {
    Q_OBJECT
  public:
    explicit TUart1MemoForm(QWidget *parent = nullptr);
};

// Its project-file section.
inline constexpr const char *Uart1TermSection = "Uart1Term";
