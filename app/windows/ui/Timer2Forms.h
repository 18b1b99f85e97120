#pragma once
// "Timer/Counter 2" in its two kinds and "Compare/Capture unit": their tables laid out.

#include "app/windows/ui/RegisterForm.h"

class TTimer2Form : public TRegisterForm {
    Q_OBJECT
  public:
    explicit TTimer2Form(QWidget *parent = nullptr);
};

class TTimer2CCForm : public TRegisterForm {
    Q_OBJECT
  public:
    explicit TTimer2CCForm(QWidget *parent = nullptr);
};

class TCCunitForm : public TRegisterForm {
    Q_OBJECT
  public:
    explicit TCCunitForm(QWidget *parent = nullptr);
};
