#pragma once
// The MDU window: MD0..MD5 and ARCON from its table, and the operation the unit performs.

#include "app/windows/TableWindow.h"

const RegisterTable &MduTable();

class MduWindow : public TableWindow {
  public:
    MduWindow();

  protected:
    void UpdateMore() override;
};
