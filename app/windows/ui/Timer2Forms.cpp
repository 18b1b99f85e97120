/*
 * Lays out three register windows: two Timer/Counter 2 forms over different TableWindow tables,
 * and the Compare/Capture unit over a CcunitWindow. Each puts every row in one outer group,
 * gathers consecutive rows into inner boxes by caption, and marks the pin row so that it hides in
 * hardware projects.
 */
#include "app/windows/ui/Timer2Forms.h"

#include "app/windows/CcunitWindow.h"
#include "app/windows/TableWindow.h"

// A leading "#" is a blank as wide as a labelled edit, so the second and third control-register
// rows put their boxes under those of the T2CON row.
TTimer2Form::TTimer2Form(QWidget *parent)
    : TRegisterForm(
          std::make_unique<TableWindow>(Timer2Table()), "TTimer2Form", "Timer/Counter 2",
          {
              {"Timer/Counter 2", {"Timer2_mode"}},
              {"Timer/Counter 2", {"Timer2_function"}},
              {"Timer/Counter 2", {"T2CON_Edit", "RCLK", "TCLK", "EXEN2"}, false, "Control Register"},
              {"Timer/Counter 2", {"#", "TR2", "C_T2", "CP_RL2"}, false, "Control Register"},
              {"Timer/Counter 2", {"#", "T2M"}, false, "Control Register"},
              {"Timer/Counter 2", {"T2_pin", "T2EX_pin"}, true, "Control Pins"},
              {"Timer/Counter 2", {"TH2_Edit", "TL2_Edit"}},
              {"Timer/Counter 2", {"RLDH_Edit", "RLDL_Edit"}},
          },
          parent) {}

// Same shape as TTimer2Form, with compare/capture bits and the crch/crcl pair in place of the
// reload edits.
TTimer2CCForm::TTimer2CCForm(QWidget *parent)
    : TRegisterForm(
          std::make_unique<TableWindow>(Timer2ccTable()), "TTimer2CCForm", "Timer/Counter 2",
          {
              {"Timer/Counter 2", {"Timer2cc_mode"}},
              {"Timer/Counter 2", {"Timer2cc_reload"}},
              {"Timer/Counter 2", {"T2CON_Edit", "T2PS", "I3FR", "T2R1", "T2R0"}, false, "Control Register"},
              {"Timer/Counter 2", {"#", "T2CM", "T2I1", "T2I0"}, false, "Control Register"},
              {"Timer/Counter 2", {"T2_pin", "T2EX_pin"}, true, "Control Pins"},
              {"Timer/Counter 2", {"TH2_Edit", "TL2_Edit"}},
              {"Timer/Counter 2", {"crch_edit", "crcl_edit"}},
          },
          parent) {}

// cchx_label is looked up among the window's labels before the edits; the caption label of
// cchx_Edit gets the distinct name cchx_Label, so the two never clash.
TCCunitForm::TCCunitForm(QWidget *parent)
    : TRegisterForm(
          std::make_unique<CcunitWindow>(), "TCCunitForm", "Compare/Capture unit",
          {
              {"Compare/Capture unit", {"Channel_ComboBox"}},
              {"Compare/Capture unit", {"Mode_ComboBox"}},
              {"Compare/Capture unit",
               {"ccen_edit", "CMH3", "CML3", "CMH2", "CML2"},
               false,
               "Control register"},
              {"Compare/Capture unit", {"#", "CMH1", "CML1", "CMH0", "CML0"}, false, "Control register"},
              {"Compare/Capture unit", {"#", "T2CM", "I3FR"}, false, "Control register"},
              {"Compare/Capture unit", {"cchx_label", "cchx_Edit", "cclx_label", "cclx_Edit"}},
              {"Compare/Capture unit",
               {"Compare0", "Compare1", "Compare2", "Compare3"},
               true,
               "Control Pins"},
          },
          parent) {}
