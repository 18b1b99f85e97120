#pragma once
// "UART0" and "UART1": their tables laid out.

#include "app/windows/ui/RegisterForm.h"

class TUart0Form : public TRegisterForm {
    Q_OBJECT
  public:
    explicit TUart0Form(QWidget *parent = nullptr);
};

class TUart1Form : public TRegisterForm {
    Q_OBJECT
  public:
    explicit TUart1Form(QWidget *parent = nullptr);
};
