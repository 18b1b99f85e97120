/*
 * Builds the "Target Setup" dialog over its own TargetSetup model, which is a copy made from the
 * options passed in. The Edit, Check, Combo and Label helpers register each numbered widget in
 * controls_, while LabelFor labels are kept in labels_ and follow their field's enabled state.
 * Typing goes to the model on every change without redrawing. Clicks, choices, focus changes and
 * OK go to the model and are followed by Render, which rewrites every widget from the model.
 * ShowTargetSetup copies the model's options back only when the dialog closes with OK.
 */
#include "agdi/ui/TargetSetupView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "platform/qt/form_size.h"

namespace agdi {

namespace {

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

// Returns the group box and its grid through the reference, so the constructor reuses g for each
// group in turn.
QGroupBox *Group(const char *title, QGridLayout *&grid) {
    auto *box = new QGroupBox(QString::fromUtf8(title));
    grid = new QGridLayout(box);
    return box;
}

} // namespace

TargetSetupView::TargetSetupView(const DriverOptions &options, QWidget *parent)
    : QDialog(parent), model_(options) {
    setObjectName("5000");
    setWindowTitle("Target Setup");
    setModal(true);

    QGridLayout *g = nullptr;
    QGroupBox *port = Group("Comm Port Settings", g);
    // Combo registers the combo box in controls_ before the next line reads it. The "&" makes
    // Alt+P move the focus to the buddy combo box.
    g->addWidget(LabelFor("&Port:", Combo(kSetupPort)), 0, 0);
    g->addWidget(controls_[kSetupPort], 0, 1);

    QGroupBox *jtag = Group("JTAG port", g);
    const std::pair<int, int> chain[] = {{kSetupIrPrefixLabel, kSetupIrPrefix},
                                         {kSetupIrPostfixLabel, kSetupIrPostfix},
                                         {kSetupDrPrefixLabel, kSetupDrPrefix},
                                         {kSetupDrPostfixLabel, kSetupDrPostfix}};
    const char *chainNames[] = {"IR Prefix", "IR Postfix", "DR Prefix", "DR Postfix"};
    // Row is i / 2 and the label column is (i % 2) * 2. For example, i = 3 ("DR Postfix") puts its
    // label at row 1, column 2, and its edit at column 3.
    for (int i = 0; i < 4; ++i) {
        g->addWidget(Label(chain[i].first, chainNames[i]), i / 2, (i % 2) * 2);
        g->addWidget(Edit(chain[i].second, 4), i / 2, (i % 2) * 2 + 1);
    }

    QGroupBox *wyrl = Group("WYRL port", g);
    g->addWidget(Label(kSetupClockLabel, "Clock freqency:"), 0, 0);
    g->addWidget(Edit(kSetupClock, 4), 0, 1);
    g->addWidget(Label(kSetupClockUnit, "(MHz)"), 0, 2);

    QGroupBox *xdata = Group("XDATA Options", g);
    g->addWidget(Check(kSetupCacheXdata, "Cache &Xdata"), 0, 0);

    QGroupBox *program = Group("Program Memory Option", g);
    g->addWidget(Check(kSetupDownload, "Download code from memory"), 0, 0, 1, 4);
    g->addWidget(Check(kSetupUpload, "Upload code to memory (RAM type only)"), 1, 0, 1, 4);
    g->addWidget(Check(kSetupCacheCode, "Cache code memory"), 2, 0, 1, 4);
    g->addWidget(Check(kSetupExclude, "Exclude code space:"), 3, 0, 1, 4);
    g->addWidget(LabelFor("Start", Edit(kSetupExcludeStart)), 4, 0);
    g->addWidget(controls_[kSetupExcludeStart], 4, 1);
    g->addWidget(LabelFor("End", Edit(kSetupExcludeEnd)), 4, 2);
    g->addWidget(controls_[kSetupExcludeEnd], 4, 3);

    QGroupBox *banking = Group("Code Banking", g);
    g->addWidget(Check(kSetupBanking, "Code Banking Enable"), 0, 0, 1, 4);
    g->addWidget(LabelFor("Banks:", Combo(kSetupBanks)), 1, 0);
    g->addWidget(controls_[kSetupBanks], 1, 1);
    g->addWidget(Combo(kSetupBankList), 1, 2, 1, 2);
    // kSetupBankStart gets two buddy labels, "Bank Area: " and "Start", and both follow its
    // enabled state.
    g->addWidget(LabelFor("Bank Area: ", Edit(kSetupBankStart)), 2, 0, 1, 4);
    g->addWidget(LabelFor("Start", controls_[kSetupBankStart]), 3, 0);
    g->addWidget(controls_[kSetupBankStart], 3, 1);
    g->addWidget(LabelFor("End", Edit(kSetupBankEnd)), 3, 2);
    g->addWidget(controls_[kSetupBankEnd], 3, 3);
    g->addWidget(LabelFor("Banks Switch Reg: ", Edit(kSetupBankSfr)), 4, 0, 1, 2);
    g->addWidget(controls_[kSetupBankSfr], 4, 2, 1, 2);
    g->addWidget(LabelFor("Bank Switch:", Edit(kSetupBankSelect)), 5, 0, 1, 2);
    g->addWidget(controls_[kSetupBankSelect], 5, 2, 1, 2);

    QGroupBox *help = Group("Help", g);
    // Label creates a QLabel, so the cast holds.
    auto *helpText = static_cast<QLabel *>(Label(kSetupHelp, ""));
    helpText->setWordWrap(true);
    helpText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Keeps room for three lines of help, whatever the current text's length.
    helpText->setMinimumHeight(helpText->fontMetrics().lineSpacing() * 3);
    g->addWidget(helpText, 0, 0);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QString::number(kIdOk));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QString::number(kIdCancel));
    // The button box is connected to the accept override, so the focused edit is left and the
    // model's Ok runs before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &TargetSetupView::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TargetSetupView::reject);

    auto *top = new QGridLayout(this);
    auto *left = new QVBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(port), static_cast<QWidget *>(jtag),
                       static_cast<QWidget *>(wyrl), static_cast<QWidget *>(xdata)})
        left->addWidget(w);
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(program);
    right->addWidget(banking);
    right->addStretch();
    top->addLayout(left, 0, 0);
    top->addLayout(right, 0, 1);
    top->addWidget(help, 1, 0, 1, 2);
    top->addWidget(buttons, 2, 0, 1, 2);
    FitOnScreen(this);
    // The first Render fills the empty widgets from the model.
    Render();
}

// model_ is a member and is destroyed before the QDialog base deletes the children, so focus
// events raised during that deletion must not reach eventFilter.
TargetSetupView::~TargetSetupView() {
    // Children lose their focus while they are destroyed: nothing may reach the model then.
    for (auto &[id, widget] : controls_)
        widget->removeEventFilter(this);
}

QWidget *TargetSetupView::Edit(int id, int maxLength) {
    auto *edit = new QLineEdit;
    // A maxLength of 0 leaves QLineEdit's default limit.
    if (maxLength) edit->setMaxLength(maxLength);
    edit->setObjectName(QString::number(id));
    edit->installEventFilter(this);
    // No Render follows typing, so the other widgets change only at the next click, choice or
    // focus change. textChanged also fires when RenderOnce calls setText, which passes the model's
    // own text back to it.
    connect(edit, &QLineEdit::textChanged, this,
            [this, id](const QString &text) { model_.Type(id, text.toStdString()); });
    controls_[id] = edit;
    return edit;
}

QWidget *TargetSetupView::Check(int id, const char *text) {
    auto *box = new QCheckBox(QString::fromUtf8(text));
    box->setObjectName(QString::number(id));
    box->installEventFilter(this);
    // clicked carries the state after the click, which is what the model's Click takes.
    connect(box, &QCheckBox::clicked, this, [this, id](bool checked) {
        model_.Click(id, checked);
        Render();
    });
    controls_[id] = box;
    return box;
}

QWidget *TargetSetupView::Combo(int id) {
    auto *combo = new QComboBox;
    combo->setObjectName(QString::number(id));
    combo->installEventFilter(this);
    // activated fires only on a user's choice, never on the setCurrentIndex in RenderOnce.
    connect(combo, &QComboBox::activated, this, [this, id](int index) {
        model_.Select(id, index);
        Render();
    });
    controls_[id] = combo;
    return combo;
}

QWidget *TargetSetupView::Label(int id, const char *text) {
    auto *label = new QLabel(QString::fromUtf8(text));
    label->setObjectName(QString::number(id));
    controls_[id] = label;
    return label;
}

QWidget *TargetSetupView::LabelFor(const char *text, QWidget *field) {
    auto *label = new QLabel(QString::fromUtf8(text));
    label->setBuddy(field);
    labels_.emplace_back(label, field);
    return label;
}

bool TargetSetupView::eventFilter(QObject *watched, QEvent *event) {
    // FocusIn is reported for every watched control, but FocusOut calls Leave only for line edits,
    // where the model applies the field's number rule.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const int id = watched->objectName().toInt();
        if (event->type() == QEvent::FocusIn) {
            model_.Focus(id);
            Render();
        } else if (qobject_cast<QLineEdit *>(watched)) {
            model_.Leave(id);
            Render();
        }
    }
    // The base class's answer is returned, so the event still reaches the widget.
    return QDialog::eventFilter(watched, event);
}

void TargetSetupView::accept() {
    // Only an edit registered in controls_ is left; any other QLineEdit's objectName would give
    // toInt() 0.
    if (auto *edit = qobject_cast<QLineEdit *>(focusWidget());
        edit && controls_.contains(edit->objectName().toInt()))
        model_.Leave(edit->objectName().toInt());
    // Render after Ok shows whatever Ok changed in the model before the dialog closes.
    model_.Ok();
    Render();
    QDialog::accept();
}

void TargetSetupView::Render() {
    // Disabling the focused field moves the focus, which leaves that field and asks for another round.
    if (rendering_) {
        renderAgain_ = true;
        return;
    }
    rendering_ = true;
    do {
        renderAgain_ = false;
        RenderOnce();
    } while (renderAgain_);
    rendering_ = false;
}

void TargetSetupView::RenderOnce() {
    for (auto &[id, widget] : controls_) {
        widget->setEnabled(model_.Enabled(id));
        if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            const QString text = QString::fromStdString(model_.Text(id));
            // setText runs only when the text differs, which keeps the cursor in place and avoids
            // a textChanged that would feed the same text back to the model.
            if (edit->text() != text) edit->setText(text);
        } else if (auto *box = qobject_cast<QCheckBox *>(widget)) {
            box->setChecked(model_.Checked(id));
        } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            QStringList items;
            for (const std::string &item : model_.Items(id))
                items << QString::fromStdString(item);
            QStringList shown;
            for (int i = 0; i < combo->count(); ++i)
                shown << combo->itemText(i);
            // The list is rebuilt only when the model's items differ from the shown ones.
            if (shown != items) {
                combo->clear();
                combo->addItems(items);
            }
            // An index of -1 leaves no item chosen.
            combo->setCurrentIndex(model_.Index(id));
        } else if (id == kSetupHelp) {
            static_cast<QLabel *>(widget)->setText(QString::fromStdString(model_.Text(id)));
        }
    }
    // This runs after every field's enabled state is set in this round, so each label matches its
    // field.
    for (auto &[label, field] : labels_)
        label->setEnabled(field->isEnabled());
}

bool ShowTargetSetup(DriverOptions &options) {
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // On any other thread, or without a QApplication, options stay untouched.
    if (!app || QThread::currentThread() != app->thread()) return false;
    TargetSetupView view(options, QApplication::activeWindow());
    if (view.exec() != QDialog::Accepted) return false;
    // The edited copy replaces the caller's options only after OK.
    options = view.Model().Options();
    return true;
}

} // namespace agdi
