/*
 * Finds winview's windows and controls and prints their state as key=value lines. OpenWindows
 * collects the visible MDI children and top-level windows. FindWindow picks one of them by class
 * name, falling back to the main form and its panels, and FindControl looks a child up by
 * objectName. DumpWindow prints the window and caption keys, then the named widgets and actions,
 * then each visible item view. A view with the "vexoAddressRole" property is printed as a memory
 * grid keyed by address, and any other view as row.column cells. All output goes through PrintKey,
 * so each key stays on one line.
 */
#include "tests/support/winview/Widgets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTextEdit>
#include <cstdio>

#include "app/main/ui/MainForm.h"

namespace {

std::string ClassOf(const QObject *object) {
    // This is the runtime class from Qt's meta-object, the one FindWindow compares against.
    return object->metaObject()->className();
}

// One line per key: line breaks inside a value are written as \r and \n.
void PrintKey(const QString &key, const QString &value) {
    QString text = value;
    // A value of "a\r\nb" prints as the seven characters a\r\nb, so the key never spans two lines.
    text.replace("\r", "\\r").replace("\n", "\\n");
    std::printf("%s=%s\n", key.toUtf8().constData(), text.toUtf8().constData());
}

QColor ColorOf(const QVariant &value) {
    if (value.typeId() == QMetaType::QColor) return value.value<QColor>();
    return value.value<QBrush>().color();
}

QString ColorName(const QColor &color, const QPalette &palette) {
    // Only exact RGB matches get a name, and the fixed names are tested before the palette. A
    // colour matching neither prints as #rrggbb.
    if (color == QColor(255, 0, 0)) return "red";
    if (color == QColor(0, 0, 0)) return "black";
    if (color == QColor(0, 0, 255)) return "blue";
    if (color == palette.color(QPalette::Base) || color == palette.color(QPalette::Window)) return "window";
    return color.name();
}

// The text of a control that has one; null for the others.
QString ValueOf(const QWidget *widget) {
    if (auto *edit = qobject_cast<const QLineEdit *>(widget)) return edit->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->isCheckable() ? QString(button->isChecked() ? "1" : "0")
                                     : PlainCaption(button->text());
    if (auto *label = qobject_cast<const QLabel *>(widget)) return label->text();
    if (auto *combo = qobject_cast<const QComboBox *>(widget)) return combo->currentText();
    if (auto *memo = qobject_cast<const QPlainTextEdit *>(widget)) return memo->toPlainText();
    if (auto *memo = qobject_cast<const QTextEdit *>(widget)) return memo->toPlainText();
    if (auto *spin = qobject_cast<const QAbstractSpinBox *>(widget)) return spin->text();
    // A null string, unlike an empty one, means no value key, so an empty line edit still prints
    // "key=".
    return {};
}

bool InsideItemView(const QWidget *widget, const QWidget *form) {
    // The walk stops at the form, so item views above the form do not count.
    for (const QWidget *w = widget->parentWidget(); w != nullptr && w != form; w = w->parentWidget()) {
        if (qobject_cast<const QAbstractItemView *>(w)) return true;
    }
    return false;
}

void DumpControls(const QString &prefix, QWidget *form) {
    for (QWidget *widget : form->findChildren<QWidget *>()) {
        const QString name = widget->objectName();
        // Skipped: unnamed widgets, Qt's own "qt_" children, item views and menus, editors inside
        // item views, and widgets living in another top-level window than the form.
        if (name.isEmpty() || name.startsWith("qt_") || qobject_cast<QAbstractItemView *>(widget) ||
            qobject_cast<QMenu *>(widget) || InsideItemView(widget, form) ||
            widget->window() != form->window())
            continue;
        const QString key = prefix + name;
        const QString value = ValueOf(widget);
        if (!value.isNull()) PrintKey(key, value);
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            PrintKey(key + ".color", ColorName(edit->palette().color(QPalette::Text), edit->palette()));
        if (!widget->isEnabled()) PrintKey(key + ".disabled", "1");
        // Visibility is judged relative to the form, so the key is the same whether or not the
        // form itself is shown.
        if (!widget->isVisibleTo(form)) PrintKey(key + ".hidden", "1");
    }
    for (QAction *action : form->findChildren<QAction *>()) {
        const QString name = action->objectName();
        if (name.isEmpty() || name.startsWith("qt_")) continue;
        // An action prints a value only when it is checkable, and never its text.
        if (action->isCheckable()) PrintKey(prefix + name, action->isChecked() ? "1" : "0");
        if (!action->isEnabled()) PrintKey(prefix + name + ".disabled", "1");
        if (!action->isVisible()) PrintKey(prefix + name + ".hidden", "1");
    }
}

// The cells the grid shows now, row by row.
std::vector<QModelIndex> ShownCells(QAbstractItemView *grid) {
    std::vector<QModelIndex> cells;
    const QAbstractItemModel *model = grid->model();
    const QRect area = grid->viewport()->rect();
    // Other views start from the whole model, and the visualRect test below narrows it to what is
    // shown.
    int firstRow = 0, lastRow = model->rowCount() - 1, firstColumn = 0, lastColumn = model->columnCount() - 1;
    if (auto *table = qobject_cast<QTableView *>(grid)) {
        firstRow = std::max(0, table->rowAt(area.top()));
        // rowAt gives -1 below the last row, and then the model's last row is kept as the end.
        if (const int row = table->rowAt(area.bottom()); row >= 0) lastRow = row;
        firstColumn = std::max(0, table->columnAt(area.left()));
        if (const int column = table->columnAt(area.right()); column >= 0) lastColumn = column;
    }
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const QModelIndex index = model->index(row, column);
            // Partly shown cells count, because any overlap with the viewport is enough.
            if (grid->visualRect(index).intersects(area)) cells.push_back(index);
        }
    }
    return cells;
}

void DumpMemoryGrid(const QString &prefix, QAbstractItemView *grid) {
    const int addressRole = grid->property("vexoAddressRole").toInt();
    const QVariant markRole = grid->property("vexoMarkRole");
    const int digits =
        grid->property("vexoAddressDigits").isValid() ? grid->property("vexoAddressDigits").toInt() : 2;
    for (const QModelIndex &index : ShownCells(grid)) {
        const QVariant address = index.data(addressRole);
        if (!address.isValid()) continue;
        const QString key =
            prefix +
            QString("0x%1").arg(address.toULongLong(), digits, 16, QChar('0')).toUpper().replace("0X", "0x");
        PrintKey(key, index.data(Qt::DisplayRole).toString());
        const QVariant color = index.data(Qt::ForegroundRole);
        // Black text gets no .color key here, unlike DumpGrid, which prints every valid
        // foreground.
        if (color.isValid() && ColorOf(color) != QColor(0, 0, 0))
            PrintKey(key + ".color", ColorName(ColorOf(color), grid->palette()));
        if (markRole.isValid()) {
            const QString mark = index.data(markRole.toInt()).toString();
            if (!mark.isEmpty()) PrintKey(key + ".mark", mark);
        }
    }
}

// Every cell of the model is printed, scrolled out or not.
void DumpGrid(const QString &prefix, QAbstractItemView *grid) {
    const QAbstractItemModel *model = grid->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const QString key = prefix + QString("%1.%2").arg(row).arg(column);
            PrintKey(key, index.data(Qt::DisplayRole).toString());
            const QVariant color = index.data(Qt::ForegroundRole);
            if (color.isValid()) PrintKey(key + ".color", ColorName(ColorOf(color), grid->palette()));
        }
    }
    // The key is -1 when the view has no current index.
    PrintKey(prefix + "current",
             QString::number(grid->currentIndex().isValid() ? grid->currentIndex().row() : -1));
}

} // namespace

QString PlainCaption(const QString &text) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An & is dropped and the next character kept as it is: "&File" gives "File", "&&" gives
        // "&", and a trailing & stays.
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        plain += text[i];
    }
    return plain;
}

std::vector<OpenWindow> OpenWindows() {
    std::vector<OpenWindow> windows;
    if (MainForm == nullptr) return windows;
    for (QMdiSubWindow *child : MainForm->Mdi()->subWindowList()) {
        if (child->widget() != nullptr && child->isVisible())
            windows.push_back({ClassOf(child->widget()), child->widget(), child});
    }
    for (QWidget *top : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = top->windowType();
        // The main form, hidden windows, message boxes and windows of other types such as popups
        // are left out.
        if (top == MainForm || !top->isVisible() || top->inherits("QMessageBox") ||
            (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool))
            continue;
        windows.push_back({ClassOf(top), top, top});
    }
    return windows;
}

OpenWindow FindWindow(const std::string &className) {
    OpenWindow found;
    // The newest of several of one class: the last in the list.
    for (const OpenWindow &window : OpenWindows()) {
        // Because later matches overwrite earlier ones, the top-level windows, listed after the
        // MDI children, win over them.
        if (window.Class == className) found = window;
    }
    if (found.Form == nullptr && MainForm != nullptr && ClassOf(MainForm) == className)
        return {className, MainForm, MainForm};
    if (found.Form == nullptr && MainForm != nullptr) {
        for (QWidget *panel : MainForm->findChildren<QWidget *>()) {
            // A panel counts only while it sits in the main window itself, not in a window split
            // off from it.
            if (ClassOf(panel) == className && panel->window() == MainForm) return {className, panel, panel};
        }
    }
    return found;
}

QObject *FindControl(QWidget *form, const std::string &id) {
    const QString name = QString::fromStdString(id);
    // Widgets of the same name in other top-level windows are passed over. An action comes next,
    // and "grid" falls back to the first item view only when nothing bears that name.
    for (QWidget *widget : form->findChildren<QWidget *>(name)) {
        if (widget->window() == form->window()) return widget;
    }
    if (QAction *action = form->findChild<QAction *>(name)) return action;
    if (id == "grid") return form->findChild<QAbstractItemView *>();
    return nullptr;
}

QAbstractItemView *MemoryGrid(QWidget *form) {
    for (QAbstractItemView *grid : form->findChildren<QAbstractItemView *>()) {
        if (grid->model() != nullptr && grid->property("vexoAddressRole").isValid()) return grid;
    }
    return nullptr;
}

QModelIndex CellOfAddress(QAbstractItemView *grid, uint64_t address) {
    const int role = grid->property("vexoAddressRole").toInt();
    const QAbstractItemModel *model = grid->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const QVariant value = index.data(role);
            // Every cell of the model is searched, not only the shown ones, and the first cell
            // carrying the address wins.
            if (value.isValid() && value.toULongLong() == address) return index;
        }
    }
    return {};
}

void DumpWindow(const OpenWindow &window) {
    const QString name = QString::fromStdString(window.Class);
    PrintKey("window", name);
    PrintKey("caption", window.Form->windowTitle());
    DumpControls(name + ".", window.Form);
    for (QAbstractItemView *grid : window.Form->findChildren<QAbstractItemView *>()) {
        // Views without a model, and views hidden within the form, are not printed.
        if (grid->model() == nullptr || !grid->isVisibleTo(window.Form)) continue;
        if (qobject_cast<QHeaderView *>(grid) != nullptr) continue; // a table's own header
        if (grid->property("vexoAddressRole").isValid())
            DumpMemoryGrid(name + ".", grid);
        else
            DumpGrid(name + "." + (grid->objectName().isEmpty() ? QString("grid") : grid->objectName()) + ".",
                     grid);
    }
}
