#pragma once
// "Multiplication/Division Unit": the MDU window laid out.

#include "app/windows/ui/RegisterForm.h"

class TMDUForm : public TRegisterForm {
    Q_OBJECT
  public:
    explicit TMDUForm(QWidget *parent = nullptr);
};
