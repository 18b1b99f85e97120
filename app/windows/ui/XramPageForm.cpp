#include "app/windows/ui/XramPageForm.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>

#include "platform/qt/form_size.h"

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

TXramPageForm::TXramPageForm()
    : PageEdit(new PageSpinBox(Form, this)), OkButton(new QPushButton(XramPageOkCaption, this)) {
    setObjectName("TXramPageForm");
    setWindowTitle(XramPageCaption);
    setAttribute(Qt::WA_DeleteOnClose);
    SetFormSize(this, {242, 93});
    PageEdit->setObjectName("PageEdit");
    PageEdit->setRange(0, 255);
    PageEdit->setValue(Form.PageEdit());
    PageEdit->setGeometry(24, 32, 81, 22);
    OkButton->setObjectName("OkButton");
    OkButton->setGeometry(136, 30, 75, 25);
    connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
}

void TXramPageForm::OkButtonClick() {
    Form.PageEditExit(PageEdit->text().toStdString());
    PageEdit->setValue(Form.PageEdit());
    Form.OkButtonClick();
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->close();
    else
        close();
}

TXramPageForm *ShowXramPageForm(QMdiArea *area) {
    auto *form = new TXramPageForm;
    if (area == nullptr) {
        form->show();
        return form;
    }
    // A title bar without the system menu and buttons (a fixed-size dialog hint would bring the
    // system menu back), and a frame that takes no resizing.
    QMdiSubWindow *window =
        area->addSubWindow(form, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->adjustSize();
    window->setFixedSize(window->size());
    window->move(area->viewport()->rect().center() - window->rect().center());
    window->show();
    return form;
}
