/*
 * The channel 1 terminal, starting at 496 by 279 pixels.
 */
#include "app/windows/ui/Uart1Term.h"

TUart1MemoForm::TUart1MemoForm(QWidget *parent) : TUartMemoForm(1, "UART1 terminal", parent) {
    resize(496, 279);
}
