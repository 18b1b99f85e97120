/*
 * Puts the probe's session behind a Qt window: the menu the plug-in registered becomes a
 * Peripherals menu, toolbar actions step, run and reset the host, and command-line actions drive
 * the plug-in's dialogs. A dialog is found as a visible top-level widget whose object name is the
 * decimal resource number of its menu entry, and a control as its child named by id. After each
 * action the update function of each menu item's state runs, so dialogs follow the host. The probe
 * writes into probeLog_, so only the lines Dump copies reach the viewer's output.
 */
#include "tests/support/agsi-view/viewer.h"

#include "tests/support/agsi-probe/script.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include <fstream>
#include <vector>

namespace {

constexpr uint64_t InstructionsPerTick = 1000; // NOPs run between two repaints of a run

// Splits at the first "=": "7=a=b" gives "7" and "a=b". No "=", or nothing before it, fails; an
// empty right side is allowed.
bool SplitAssignment(const std::string &text, std::string &left, std::string &right) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    left = text.substr(0, eq);
    right = text.substr(eq + 1);
    return true;
}

// Newlines become "\n" so each message stays on one output line.
std::string OneLine(const QString &text) {
    std::string s = text.toStdString(), out;
    for (char c : s)
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

class MessageBoxAnswerer : public QObject {
  public:
    MessageBoxAnswerer(std::ostream &out, QObject *parent) : QObject(parent), out_(out) {}
    // Each box is answered once, even if shown again; QPointer entries turn null when their box is
    // deleted. The answer is queued with a zero timer, which runs once an event loop (a modal
    // exec's included) takes control, and is dropped if the box goes first. Returning false lets
    // the event carry on.
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (box && event->type() == QEvent::Show && !answered_.contains(box)) {
            answered_.append(box);
            out_ << "message=" << OneLine(box->windowTitle()) << "|" << OneLine(box->text()) << "\n";
            QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Ok); });
        }
        return false;
    }

  private:
    std::ostream &out_;
    QList<QPointer<QMessageBox>> answered_;
};

} // namespace

void AnswerMessageBoxes(std::ostream &out) {
    // Installed on the application object, the filter sees Show events of every object; parented
    // to qApp, it lives as long as the application.
    qApp->installEventFilter(new MessageBoxAnswerer(out, qApp));
}

// The probe prints into probeLog_, not `out`, so its event and reset lines stay out of the
// viewer's output.
Viewer::Viewer(std::ostream &out) : out_(out), probe_(probeLog_) {}

bool Viewer::Start(const std::string &library, const std::string &config) {
    if (!probe_.Start(library, config)) {
        error = probe_.error;
        return false;
    }
    // Unlike the probe's PrintRegistration, the first reset here prints nothing.
    probe_.Reset(false);
    return true;
}

// Skips items with no state or no update function.
void Viewer::UpdateDialogs() {
    for (const AgsiTestHost::MenuRecord &m : probe_.Host().menu)
        if (m.kind == AGSI_MENU_ITEM && m.entry && m.entry->state && m.entry->state->update)
            m.entry->state->update();
}

bool Viewer::RunScript(const std::string &file) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file;
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream one(line);
        std::string lineError;
        if (!::RunScript(one, probe_, lineError, false)) {
            error = file + ": line " + std::to_string(number) + lineError.substr(lineError.find(':'));
            return false;
        }
        UpdateDialogs();
    }
    return true;
}

bool Viewer::Open(const std::string &text) {
    for (const AgsiTestHost::MenuRecord &m : probe_.Host().menu)
        if (m.kind == AGSI_MENU_ITEM && m.text == text) {
            // The first item with that text is toggled, and its resource becomes the dialog later
            // actions look in.
            m.entry->toggle(m.entry);
            current_ = m.entry->resource;
            UpdateDialogs();
            return true;
        }
    error = "no menu entry " + text;
    return false;
}

QWidget *Viewer::CurrentDialog() const {
    // Resource 101 is looked for as object name "101".
    const QString name = QString::number(current_);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

QWidget *Viewer::Child(const std::string &id) const {
    QWidget *dialog = CurrentDialog();
    return dialog ? dialog->findChild<QWidget *>(QString::fromStdString(id)) : nullptr;
}

bool Viewer::Type(const std::string &idAndText) {
    std::string id, text;
    auto *edit = SplitAssignment(idAndText, id, text) ? qobject_cast<QLineEdit *>(Child(id)) : nullptr;
    if (!edit) {
        error = "no edit for --type " + idAndText;
        return false;
    }
    // Disabled or read-only edits are left as they are, yet the action succeeds.
    if (edit->isEnabled() && !edit->isReadOnly()) { // a user cannot type into these
        edit->setText(QString::fromStdString(text));
        // Then a focus-out is sent, as when a user tabs away, so whatever the dialog does on
        // leaving the field runs now.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    }
    UpdateDialogs();
    return true;
}

bool Viewer::Click(const std::string &id) {
    auto *button = qobject_cast<QAbstractButton *>(Child(id));
    if (!button) {
        error = "no button for --click " + id;
        return false;
    }
    // click() emits the button's signals and toggles a checkable button.
    button->click();
    UpdateDialogs();
    return true;
}

bool Viewer::Select(const std::string &idAndIndex) {
    std::string id, index;
    auto *combo = SplitAssignment(idAndIndex, id, index) ? qobject_cast<QComboBox *>(Child(id)) : nullptr;
    bool ok = false;
    const int n = QString::fromStdString(index).toInt(&ok);
    // The index must be an integer from 0 to count-1.
    if (!combo || !ok || n < 0 || n >= combo->count()) {
        error = "no combo box item for --select " + idAndIndex;
        return false;
    }
    if (combo->isEnabled()) {
        combo->setCurrentIndex(n);
        // setCurrentIndex emits only currentIndexChanged, so activated, the signal of a user's
        // choice, is emitted here; a disabled combo stays unchanged.
        emit combo->activated(n);
    }
    UpdateDialogs();
    return true;
}

bool Viewer::Key(const std::string &key) {
    QWidget *dialog = CurrentDialog();
    if ((key != "escape" && key != "enter") || !dialog) {
        error = "--key takes escape or enter, with a dialog open";
        return false;
    }
    // Only a press is sent, Escape or Return, to the dialog widget itself.
    QKeyEvent press(QEvent::KeyPress, key == "escape" ? Qt::Key_Escape : Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dialog, &press);
    UpdateDialogs();
    return true;
}

void Viewer::Dump() {
    for (const AgsiTestHost::MenuRecord &m : probe_.Host().menu) {
        // Only items whose state has a window, and only dialogs that are visible, are dumped.
        if (m.kind != AGSI_MENU_ITEM || !m.entry->state || !m.entry->state->window) continue;
        const QString name = QString::number(m.entry->resource);
        QWidget *dialog = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible()) dialog = w;
        if (!dialog) continue;
        const std::string r = name.toStdString();
        out_ << "dialog=" << r << "\ncaption=" << dialog->windowTitle().toStdString() << "\n";
        for (QWidget *w : dialog->findChildren<QWidget *>()) {
            bool numeric = false;
            // Only children with numeric object names are controls: "12" counts,
            // "qt_spinbox_lineedit" does not. Lines read "RESOURCE.ID=value", with edit text,
            // combo text or 1/0 for a checked button.
            w->objectName().toInt(&numeric);
            if (!numeric) continue;
            const std::string id = r + "." + w->objectName().toStdString();
            if (auto *edit = qobject_cast<QLineEdit *>(w))
                out_ << id << "=" << edit->text().toStdString() << "\n";
            else if (auto *combo = qobject_cast<QComboBox *>(w))
                out_ << id << "=" << combo->currentText().toStdString() << "\n";
            else if (auto *button = qobject_cast<QAbstractButton *>(w))
                out_ << id << "=" << (button->isChecked() ? 1 : 0) << "\n";
            else
                continue;
            if (!w->isEnabled()) out_ << id << ".disabled=1\n";
        }
    }
    // Clearing the log drops event lines the probe wrote earlier; of Show's lines only SFR= and
    // vtr. ones are copied.
    probeLog_.str("");
    probe_.Show();
    std::istringstream lines(probeLog_.str());
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("SFR=", 0) == 0 || line.rfind("vtr.", 0) == 0) out_ << line << "\n";
}

bool Viewer::Grab(const std::string &dir) {
    // A failed mkpath shows up as a failed save below; the first failed save ends the grab with
    // false.
    QDir().mkpath(QString::fromStdString(dir));
    for (const AgsiTestHost::MenuRecord &m : probe_.Host().menu) {
        if (m.kind != AGSI_MENU_ITEM || !m.entry->state || !m.entry->state->window) continue;
        const QString name = QString::number(m.entry->resource);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible() &&
                !w->grab().save(QString::fromStdString(dir) + "/" + name + ".png")) {
                error = "cannot write " + dir + "/" + name.toStdString() + ".png";
                return false;
            }
    }
    return true;
}

QMainWindow *Viewer::MainWindow() {
    // Built once and kept; later calls return the same window.
    if (window_) return window_;
    window_ = new QMainWindow;
    window_->setWindowTitle("agsi-view");
    // The plug-in's menu as it registered it: submenu marks open and end submenus.
    QMenu *menu = window_->menuBar()->addMenu("&Peripherals");
    // A submenu mark pushes a menu and an end pops one, never below Peripherals, so an unmatched
    // end is ignored.
    std::vector<QMenu *> stack{menu};
    for (const AgsiTestHost::MenuRecord &m : probe_.Host().menu) {
        const QString text = QString::fromStdString(m.text);
        if (m.kind == AGSI_MENU_SUBMENU) {
            stack.push_back(stack.back()->addMenu(text));
        } else if (m.kind == AGSI_MENU_END) {
            if (stack.size() > 1) stack.pop_back();
        } else if (m.kind == AGSI_MENU_ITEM) {
            const PeripheralMenuEntry *entry = m.entry;
            // The same effect as Open, for the entry captured here.
            stack.back()->addAction(text, [this, entry] {
                entry->toggle(entry);
                current_ = entry->resource;
                UpdateDialogs();
            });
        }
    }
    QToolBar *bar = window_->addToolBar("Run");
    bar->addAction("Step", [this] {
        probe_.Run(1);
        UpdateDialogs();
    });
    runTimer_ = new QTimer(window_);
    // While running, every 100 ms runs 1000 instructions and updates the dialogs; the Run action
    // starts or stops the timer and swaps its text.
    runTimer_->setInterval(100);
    QObject::connect(runTimer_, &QTimer::timeout, window_, [this] {
        probe_.Run(InstructionsPerTick);
        UpdateDialogs();
    });
    QAction *run = bar->addAction("Run");
    QObject::connect(run, &QAction::triggered, window_, [this, run] {
        if (runTimer_->isActive()) {
            runTimer_->stop();
            run->setText("Run");
        } else {
            runTimer_->start();
            run->setText("Stop");
        }
    });
    bar->addAction("Reset", [this] {
        // The reset prints nothing and its result is dropped.
        probe_.Reset(false);
        UpdateDialogs();
    });
    window_->resize(360, 80);
    return window_;
}
