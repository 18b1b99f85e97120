#pragma once
// The view of a register window: builds its widgets from the window's controls and a layout of
// rows, sends every user action to the window and shows the window's state after each. The pin
// rows are hidden in hardware projects.

#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/windows/RegisterWindow.h"

class QCheckBox;
class QComboBox;
class QLabel;
class ValueEditWidget;

// One row of the layout: control names (the window's labels among them) (a name starting with "#" is a label
// of that text) in a group box `Group` ("" for none), and inside it in a group box `Inner` ("" for
// none). Rows of the pin controls are hidden in hardware projects: their own group box (the inner one
// where they have it), else the row.
struct FormRow {
    std::string Group;
    std::vector<std::string> Names;
    bool Pins = false;
    std::string Inner = {};
};

class TRegisterForm : public QWidget {
    Q_OBJECT

  public:
    TRegisterForm(std::unique_ptr<RegisterWindow> window, const char *className, const char *caption,
                  const std::vector<FormRow> &rows, QWidget *parent = nullptr);
    ~TRegisterForm() override;

    RegisterWindow &Window() const { return *window_; }
    // Shows the window's state in the widgets.
    void Sync();

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    QWidget *Control(const std::string &name, QWidget *parent);

    std::unique_ptr<RegisterWindow> window_;
    std::vector<ValueEditWidget *> edits_;
    std::vector<QCheckBox *> boxes_;
    std::vector<QComboBox *> combos_;
    std::vector<QLabel *> labels_;
    std::vector<QWidget *> pinRows_;
    bool activationWatched_ = false;
};
