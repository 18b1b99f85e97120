#include "app/windows/ui/XramPageForm.h"

#include <QPushButton>
#include <QSpinBox>

namespace {

// Any text of up to three characters may be typed; leaving reads it as the presenter does (a
// larger number is 255, a text that is no number 0).
class PageSpinBox : public QSpinBox {
  public:
    PageSpinBox(XramPageForm &form, QWidget *parent) : QSpinBox(parent), form_(form) {}

  protected:
    QValidator::State validate(QString &text, int &) const override {
        return text.size() <= XramPageMaxLength ? QValidator::Acceptable : QValidator::Invalid;
    }
    int valueFromText(const QString &text) const override {
        form_.PageEditExit(text.toStdString());
        return form_.PageEdit();
    }

  private:
    XramPageForm &form_;
};

} // namespace

TXramPageForm::TXramPageForm(QWidget *owner)
    : QWidget(owner,
              Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      PageEdit(new PageSpinBox(Form, this)), OkButton(new QPushButton(XramPageOkCaption, this)) {
    setObjectName("TXramPageForm");
    setWindowTitle(XramPageCaption);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(242, 93);
    PageEdit->setObjectName("PageEdit");
    PageEdit->setRange(0, 255);
    PageEdit->setValue(Form.PageEdit());
    PageEdit->setGeometry(24, 32, 81, 22);
    OkButton->setObjectName("OkButton");
    OkButton->setGeometry(136, 30, 75, 25);
    connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
    if (owner != nullptr) move(owner->geometry().center() - rect().center());
}

void TXramPageForm::OkButtonClick() {
    Form.PageEditExit(PageEdit->text().toStdString());
    PageEdit->setValue(Form.PageEdit());
    Form.OkButtonClick();
    close();
}
