/*
 * Four port forms that differ only in the port number and object name they pass to one shared
 * constructor.
 */
#pragma once
// "I/O Port 0".."I/O Port 3".

#include "app/windows/ui/RegisterForm.h"

// The constructor is protected, so only the subclasses build it, each with its own port and class
// name, which becomes the object name.
class TPortForm : public TRegisterForm {
    Q_OBJECT
  protected:
    TPortForm(int port, const char *className, QWidget *parent);
};

class TPort0Form : public TPortForm {
    Q_OBJECT
  public:
    explicit TPort0Form(QWidget *parent = nullptr) : TPortForm(0, "TPort0Form", parent) {}
};

class TPort1Form : public TPortForm {
    Q_OBJECT
  public:
    explicit TPort1Form(QWidget *parent = nullptr) : TPortForm(1, "TPort1Form", parent) {}
};

class TPort2Form : public TPortForm {
    Q_OBJECT
  public:
    explicit TPort2Form(QWidget *parent = nullptr) : TPortForm(2, "TPort2Form", parent) {}
};

class TPort3Form : public TPortForm {
    Q_OBJECT
  public:
    explicit TPort3Form(QWidget *parent = nullptr) : TPortForm(3, "TPort3Form", parent) {}
};
