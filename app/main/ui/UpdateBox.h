#pragma once
// The software-update notice, and the Help command that fetches it.

#include <QDialog>

struct UpdateNotice;
class QLabel;
class QPushButton;

class TUpdateBox : public QDialog {
    Q_OBJECT

  public:
    explicit TUpdateBox(QWidget *parent = nullptr);

    // Shows the notice's message; the link labels only when it has a link.
    void ShowNotice(const UpdateNotice &notice);

    QLabel *Picture = nullptr;
    QLabel *VersionLabel = nullptr;
    QLabel *LinkLabel = nullptr;
    QLabel *URLLabel = nullptr;
    QPushButton *OKButton = nullptr;

  private:
    QString Link; // from the settings, never from the reply
};

// Help > Software Updates: the check (the window stays responsive while it waits), then a warning or the
// update box, modal.
void HelpVersionItemClick(QWidget *parent);
