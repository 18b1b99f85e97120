/*
 * Shows the result of a software-update check in a small modal dialog with a painted chip image,
 * the notice text and a clickable link. HelpVersionItemClick runs the check under a busy cursor
 * and sends the no-address and no-connection outcomes to plain message boxes. Only the no-update
 * and new-version outcomes reach the dialog. The caller must call ShowNotice after construction;
 * it stores the link in Link, which the label's click handler later opens.
 */
#include "app/main/ui/UpdateBox.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/main/RecentProjects.h"
#include "app/main/UpdateCheck.h"
#include "app/main/ui/LogoForm.h"
#include "platform/messages.h"

TUpdateBox::TUpdateBox(QWidget *parent) : QDialog(parent) {
    setObjectName("UpdateBox");
    setWindowTitle("Software updates information");
    auto *layout = new QHBoxLayout(this);
    // The pixmap starts transparent so that the corners the chip painting does not cover stay
    // see-through against the dialog.
    QPixmap chip(64, 64);
    chip.fill(Qt::transparent);
    {
        // The painter lives in its own block, so painting ends before the finished pixmap is
        // handed to the label.
        QPainter painter(&chip);
        PaintChip(painter, QRectF(0, 0, 64, 64));
    }
    Picture = new QLabel(this);
    Picture->setObjectName("Picture");
    Picture->setPixmap(chip);
    layout->addWidget(Picture, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    VersionLabel = new QLabel(this);
    VersionLabel->setObjectName("VersionLabel");
    VersionLabel->setTextFormat(Qt::PlainText); // the announced version comes from the web
    LinkLabel = new QLabel("Please use the following link:", this);
    LinkLabel->setObjectName("LinkLabel");
    URLLabel = new QLabel(this);
    URLLabel->setObjectName("URLLabel");
    URLLabel->setTextFormat(Qt::RichText);
    URLLabel->setOpenExternalLinks(false);
    URLLabel->setCursor(Qt::PointingHandCursor);
    // The anchor's href is a fixed word and external opening is off, so a click always lands here
    // and opens the stored Link string, not the escaped text shown in the label.
    connect(URLLabel, &QLabel::linkActivated, this, [this] { QDesktopServices::openUrl(QUrl(Link)); });
    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(VersionLabel);
    column->addWidget(LinkLabel);
    column->addWidget(URLLabel);
    column->addSpacing(8);
    column->addWidget(OKButton, 0, Qt::AlignHCenter);
    layout->addLayout(column);
    // A fixed-size constraint makes the dialog follow its contents, so hiding the two link labels
    // shrinks it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TUpdateBox::ShowNotice(const UpdateNotice &notice) {
    VersionLabel->setText(QString::fromStdString(notice.Text));
    Link = QString::fromStdString(notice.Link);
    // The link is HTML-escaped before it goes into the rich-text label, so characters such as < or
    // & show literally; the opened address comes from Link, not from this markup.
    URLLabel->setText("<a href=\"download\">" + Link.toHtmlEscaped() + "</a>");
    URLLabel->setToolTip(Link);
    // A NoUpdate notice that carries a link still hides both link labels; only a new version with
    // a non-empty link shows them.
    const bool linked = notice.Outcome == UpdateOutcome::NewVersion && !Link.isEmpty();
    LinkLabel->setVisible(linked);
    URLLabel->setVisible(linked);
}

void HelpVersionItemClick(QWidget *parent) {
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    const UpdateNotice notice = CheckForUpdate(ReadUpdateSettings(MainSettings()));
    // The cursor is restored before any message or dialog appears, so those never show the busy
    // cursor.
    QGuiApplication::restoreOverrideCursor();
    if (parent != nullptr && !parent->isVisible()) return; // the window was closed during the wait
    switch (notice.Outcome) {
    case UpdateOutcome::NoAddress:
        platform::ShowMessage("Software Updates", notice.Text, platform::MessageKind::Information);
        return;
    case UpdateOutcome::NoConnection:
        platform::ShowMessage("Warning", notice.Text, platform::MessageKind::Warning);
        return;
    case UpdateOutcome::NoUpdate:
    case UpdateOutcome::NewVersion:
        break;
    }
    // The box lives on the stack: exec blocks until OK, and the dialog is destroyed when the
    // function returns.
    TUpdateBox box(parent);
    box.ShowNotice(notice);
    box.exec();
}
