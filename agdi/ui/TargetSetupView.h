#pragma once
// "Target Setup" as a modal Qt dialog. Each widget's objectName is its resource number (OK 1, Cancel 2);
// after every action the window shows again what its model says. It opens inside its screen's available
// area, its controls scrolling where they need more room.

#include <map>
#include <utility>
#include <vector>

#include <QDialog>

#include "agdi/target_setup.h"

namespace agdi {

class TargetSetupView : public QDialog {
  public:
    explicit TargetSetupView(const DriverOptions &options, QWidget *parent = nullptr);
    ~TargetSetupView() override;

    const TargetSetup &Model() const { return model_; }

    // Enter or the OK button: the field being edited counts as left, then the checks of OK.
    void accept() override;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QWidget *Edit(int id, int maxLength = 0);
    QWidget *Check(int id, const char *text);
    QWidget *Combo(int id);
    QWidget *Label(int id, const char *text);
    QWidget *LabelFor(const char *text, QWidget *field);
    void Render();
    void RenderOnce();

    TargetSetup model_;
    std::map<int, QWidget *> controls_;
    std::vector<std::pair<QWidget *, QWidget *>> labels_; // unnumbered label, its field
    bool rendering_ = false;
    bool renderAgain_ = false;
};

// Shows "Target Setup" over `options` and, on OK, stores the edited options there and returns true.
// Shows nothing and returns false unless called on the thread of a running QApplication.
bool ShowTargetSetup(DriverOptions &options);

} // namespace agdi
