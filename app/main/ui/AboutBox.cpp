/*
 * Builds a modal dialog showing the product title, three caption and value rows and an OK button.
 * The value labels start as "?". FormActivate fills them from AboutBoxTexts over ProjectSettings
 * on every showEvent, so a box that is shown again shows the current project's texts.
 */
#include "app/main/ui/AboutBox.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/main/AboutText.h"
#include "app/model/vars.h"

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent) {
    setObjectName("AboutBox");
    setWindowTitle("About");
    auto *layout = new QVBoxLayout(this);
    auto *product = new QLabel("Vexo", this);
    product->setObjectName("ProductName");
    QFont big = product->font();
    // The product title is shown twice the dialog's point size and in bold.
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    product->setFont(big);
    layout->addWidget(product, 0, Qt::AlignHCenter);
    layout->addWidget(new QLabel("Windows Based Debug Software", this), 0, Qt::AlignHCenter);

    auto *grid = new QGridLayout;
    // Each row puts its caption in column 0 and a named "?" label in column 1, and returns that
    // label so it can be kept in its member pointer.
    const auto addRow = [&](int row, const char *caption, const char *name) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        auto *value = new QLabel("?", this);
        value->setObjectName(name);
        grid->addWidget(value, row, 1);
        return value;
    };
    SoftwareVersionLabel = addRow(0, "Software version:", "SoftwareVersionLabel");
    IpVersionLabel = addRow(1, "IP core version:", "IpVersionLabel");
    QlbVersionLabel = addRow(2, "QLB version:", "QlbVersionLabel");
    layout->addSpacing(8);
    layout->addLayout(grid);
    layout->addSpacing(8);

    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    // With a fixed size constraint the dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TAboutBox::FormActivate() {
    const AboutTexts texts = AboutBoxTexts(ProjectSettings);
    SoftwareVersionLabel->setText(QString::fromStdString(texts.Software));
    IpVersionLabel->setText(QString::fromStdString(texts.IpCore));
    QlbVersionLabel->setText(QString::fromStdString(texts.Qlb));
}

// Filling the labels before the base showEvent means they already hold the current texts when the
// box first paints.
void TAboutBox::showEvent(QShowEvent *event) {
    FormActivate();
    QDialog::showEvent(event);
}

void HelpAboutItemClick(QWidget *parent) {
    // The box lives on the stack. exec blocks until OK accepts it or it is closed, and the box is
    // destroyed when this function returns.
    TAboutBox box(parent);
    box.exec();
}
