/*
 * The channel 0 terminal, starting at 396 by 190 pixels.
 */
#include "app/windows/ui/Uart0Term.h"

TUart0MemoForm::TUart0MemoForm(QWidget *parent) : TUartMemoForm(0, "UART0 terminal", parent) {
    resize(396, 190);
}
