#pragma once
// The about box: the software version, the debug-IP version and the QLB firmware version.

#include <QDialog>

class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT

  public:
    explicit TAboutBox(QWidget *parent = nullptr);

    // Fills the value labels from the project's connection; runs each time the box is shown.
    void FormActivate();

    QLabel *SoftwareVersionLabel = nullptr;
    QLabel *IpVersionLabel = nullptr;
    QLabel *QlbVersionLabel = nullptr;
    QPushButton *OKButton = nullptr;

  protected:
    void showEvent(QShowEvent *event) override;
};

// Help > About Vexo: the about box, modal.
void HelpAboutItemClick(QWidget *parent);
