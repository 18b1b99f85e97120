#pragma once
// "Timer/Counter 0" and "Timer/Counter 1": their tables laid out.

#include "app/windows/ui/RegisterForm.h"

class TTimer0Form : public TRegisterForm {
    Q_OBJECT
  public:
    explicit TTimer0Form(QWidget *parent = nullptr);
};

class TTimer1Form : public TRegisterForm {
    Q_OBJECT
  public:
    explicit TTimer1Form(QWidget *parent = nullptr);
};
