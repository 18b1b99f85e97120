/*
 * Builds the settings dialog for a terminal's PC port and moves values between its combo boxes and
 * one channel's TerminalSettingsType, which it holds by reference. The constructor adds a label
 * and a combo box for each entry of TermSettingsBoxes, and FormCreate then selects each box from
 * TermSettingsIndexes of the current settings. OK reads the six indexes back, rebuilds the
 * settings with TermSettingsFromIndexes, calls StatusBarChanged when it is set, and closes. Cancel
 * only closes. The two subclasses bind the reference to the Uart0 or Uart1 terminal settings in
 * ProjectSettings.
 */
#include "app/windows/ui/UartTermSettingsForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "app/model/vars.h"
#include "app/windows/TermSettings.h"
#include "platform/qt/form_size.h"

TUartTermSettingsForm::TUartTermSettingsForm(TerminalSettingsType &settings, const char *caption,
                                             QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      settings_(settings) {
    setWindowTitle(caption);
    // Closing, whether from OK or Cancel, also deletes the dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    SetFormSize(this, {253, 232});

    auto *group = new QGroupBox("Serial Port", this);
    group->setGeometry(8, 8, 237, 180);
    auto *grid = new QGridLayout(group);
    const auto boxes = TermSettingsBoxes();
    // ComboBoxes[i] keeps the order of TermSettingsBoxes, so FormCreate and OkButtonClick can
    // match index i to the same field.
    for (int i = 0; i < 6; ++i) {
        auto *label = new QLabel(boxes[i].Label, group);
        auto *box = new QComboBox(group);
        box->setObjectName(boxes[i].Name);
        box->setEditable(false);
        for (const char *item : boxes[i].Items)
            box->addItem(item);
        label->setBuddy(box);
        grid->addWidget(label, i, 0);
        grid->addWidget(box, i, 1);
        ComboBoxes[i] = box;
    }
    OkButton = new QPushButton("Ok", this);
    OkButton->setObjectName("OkButton");
    OkButton->setGeometry(48, 198, 75, 25);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    CancelButton->setGeometry(130, 198, 75, 25);
    connect(OkButton, &QPushButton::clicked, this, &TUartTermSettingsForm::OkButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TUartTermSettingsForm::CancelButtonClick);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Runs after the boxes are filled, because setCurrentIndex can only select items that already
    // exist.
    FormCreate();
}

void TUartTermSettingsForm::FormCreate() {
    const std::array<int, 6> indexes = TermSettingsIndexes(settings_);
    for (int i = 0; i < 6; ++i)
        ComboBoxes[i]->setCurrentIndex(indexes[i]);
}

void TUartTermSettingsForm::OkButtonClick() {
    std::array<int, 6> indexes{};
    for (int i = 0; i < 6; ++i)
        indexes[i] = ComboBoxes[i]->currentIndex();
    // Written straight into the referenced settings; Cancel leaves them untouched.
    settings_ = TermSettingsFromIndexes(indexes);
    if (StatusBarChanged) StatusBarChanged();
    close();
}

void TUartTermSettingsForm::CancelButtonClick() {
    close();
}

TUart0TermSettingsForm::TUart0TermSettingsForm(QWidget *parent)
    : TUartTermSettingsForm(ProjectSettings.Uart0Terminal, "Uart 0 Terminal Settings", parent) {}

TUart1TermSettingsForm::TUart1TermSettingsForm(QWidget *parent)
    : TUartTermSettingsForm(ProjectSettings.Uart1Terminal, "Uart 1 Terminal Settings", parent) {}
