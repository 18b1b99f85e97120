/*
 * Builds the symbol explorers: a base form turns a flat list of rows into a tree with an "Add to
 * watch" and "Jump to code" popup, and two subclasses supply the per-row rules (watchable,
 * jumpable, address) for the legacy and default symbol models. Each tree item stores its row
 * index, so the current item leads back to both rows_ and items_. The globals SymbolExplorer and
 * SymbolWinOpen name the one open explorer: the constructor sets them, and closeEvent or the
 * destructor clears them. Drags carry the source form's address so that DragAccepted accepts only
 * its own nodes.
 */
#include "app/debuginfo/ui/SymbolForms.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/debuginfo/ui/SourceWindows.h"
#include "app/debuginfo/ui/SymbolImages.h"
#include "app/debuginfo/ui/WatchDrop.h"
#include "app/disasm/ui/PrgWindow.h"
#include "app/main/HelpTopics.h"
#include "app/main/MainHooks.h"
#include "app/main/ui/FormPlacementKeeper.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "platform/qt/mdi_border.h"

TSymbolTreeForm *SymbolExplorer = nullptr;

namespace {

constexpr const char *SymbolCaption = "Debug Symbol";

// Walks up the parents to the first QMdiArea; nullptr when the form sits in none, and
// JumpToSelected then skips the source window.
QMdiArea *AreaOf(QWidget *form) {
    for (QWidget *w = form; w != nullptr; w = w->parentWidget())
        if (auto *area = qobject_cast<QMdiArea *>(w)) return area;
    return nullptr;
}

// The explorer as a drag source: a drag carries, beside Qt's item data, which explorer it comes
// from, so that a watch window can tell an explorer's node from anything else dropped on it.
class SymbolTreeWidget : public QTreeWidget {
  public:
    using QTreeWidget::QTreeWidget;

  protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override {
        QMimeData *data = QTreeWidget::mimeData(items);
        // The tree's parent is the form, so this writes the form's address as decimal text, the
        // same text DragAccepted builds from its own this.
        if (data != nullptr) data->setData(SymbolNodeMimeType, QByteArray::number(quintptr(parentWidget())));
        return data;
    }
};

} // namespace

TSymbolTreeForm::TSymbolTreeForm(std::vector<SymbolTreeRow> rows, bool legacy, const char *treeName,
                                 const char *jumpCaption, QWidget *parent)
    : QWidget(parent), rows_(std::move(rows)), legacy_(legacy), tree_(new SymbolTreeWidget(this)),
      menu_(new QMenu(this)) {
    setWindowTitle(SymbolCaption);
    setAttribute(Qt::WA_DeleteOnClose);
    tree_->setObjectName(treeName);
    tree_->setHeaderHidden(true);
    tree_->setIndentation(19);
    tree_->setDragEnabled(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);
    // Rows are in tree order: a row's parent is the last row above it one level up.
    std::vector<QTreeWidgetItem *> parents;
    for (const SymbolTreeRow &row : rows_) {
        parents.resize(std::size_t(row.Depth));
        auto *item = parents.empty() ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(parents.back());
        item->setText(0, QString::fromStdString(row.Text));
        item->setIcon(0, SymbolImage(legacy_, row.Image));
        // There is one item per row, pushed in row order, so this index is valid in both items_
        // and rows_.
        item->setData(0, Qt::UserRole, int(items_.size()));
        items_.push_back(item);
        parents.push_back(item);
    }
    menu_->setObjectName("PopupMenu");
    add_ = menu_->addAction("Add Symbol to Watch...");
    add_->setObjectName("AddItem");
    add_->setShortcut(Qt::Key_Insert);
    // Added to the form as well, so Insert works while the menu is closed.
    addAction(add_);
    jump_ = menu_->addAction(jumpCaption);
    jump_->setObjectName("JumpItem");
    connect(add_, &QAction::triggered, this, [this] { AddSelectedToWatch(); });
    connect(jump_, &QAction::triggered, this, [this] { JumpToSelected(); });
    connect(menu_, &QMenu::aboutToShow, this, [this] { UpdateMenu(); });
    // A click anywhere in the default tree (a node, the current one too, or the empty area below the
    // nodes) and the window's activation enable "Add": Insert on a node that cannot be watched then
    // adds nothing but moves on to the next node. The popup sets both items by the node.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] {
        if (legacy_) UpdateMenu();
    });
    if (!legacy_) tree_->viewport()->installEventFilter(this);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { menu_->popup(tree_->viewport()->mapToGlobal(at)); });
    // Registers this form as the open explorer, replacing any earlier one.
    SymbolExplorer = this;
    SymbolWinOpen = true;
}

TSymbolTreeForm::~TSymbolTreeForm() {
    // Clears the globals only while they still name this form, so a newer explorer's registration
    // survives.
    if (SymbolExplorer == this) {
        SymbolExplorer = nullptr;
        SymbolWinOpen = false;
    }
}

bool TSymbolTreeForm::eventFilter(QObject *watched, QEvent *event) {
    // Any left-button release in the viewport enables Add, on a node or not; the event still goes
    // on to the tree.
    if (watched == tree_->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        add_->setEnabled(true);
    return QWidget::eventFilter(watched, event);
}

void TSymbolTreeForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The legacy explorer keeps Add in step through currentItemChanged instead. The connection is
    // made once, and only after the form sits in an MDI frame; until then each show tries again.
    if (legacy_ || activationWatched_) return;
    // Opening activates the window.
    add_->setEnabled(true);
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        activationWatched_ = true;
        connect(frame, &QMdiSubWindow::windowStateChanged, this,
                [this](Qt::WindowStates before, Qt::WindowStates now) {
                    // Fires only on the change from inactive to active, not on other state
                    // changes.
                    if (!(before & Qt::WindowActive) && (now & Qt::WindowActive)) add_->setEnabled(true);
                });
    }
}

int TSymbolTreeForm::SelectedRow() const {
    const QTreeWidgetItem *item = tree_->currentItem();
    // -1 when no node is current.
    return item == nullptr ? -1 : item->data(0, Qt::UserRole).toInt();
}

void TSymbolTreeForm::UpdateMenu() {
    const int row = SelectedRow();
    add_->setEnabled(row >= 0 && Watchable(std::size_t(row)));
    jump_->setEnabled(row >= 0 && Jumpable(std::size_t(row)));
}

bool TSymbolTreeForm::SelectPath(const std::string &path) {
    // Linear scan; when two rows share a path, the first one is selected.
    for (std::size_t row = 0; row < rows_.size(); ++row)
        if (SymbolRowPath(rows_, row) == path) {
            tree_->setCurrentItem(items_[row]);
            return true;
        }
    return false;
}

std::vector<std::string> TSymbolTreeForm::NodePaths() const {
    std::vector<std::string> paths;
    for (std::size_t row = 0; row < rows_.size(); ++row)
        paths.push_back(SymbolRowPath(rows_, row));
    return paths;
}

void TSymbolTreeForm::AddSelectedToWatch() {
    const int row = SelectedRow();
    // With no current node nothing happens. Otherwise the selection moves on even when nothing was
    // added, and it stays put on the last node.
    if (row < 0) return;
    // The legacy explorer opens the watch window first; the default one adds only to an open window.
    if (Watchable(std::size_t(row)) && (legacy_ || WatchWinOpen)) AddTreeRowToWatchWindow(rows_[row]);
    // The selection moves on to the next node, for adding several in a row.
    if (std::size_t(row) + 1 < items_.size()) tree_->setCurrentItem(items_[std::size_t(row) + 1]);
}

bool TSymbolTreeForm::DragAccepted(const QMimeData *data) const {
    // Judged by the current node, not by the items in the drag data: the tag must be this form's
    // own address.
    if (data == nullptr ||
        data->data(SymbolNodeMimeType) != QByteArray::number(quintptr(static_cast<const QWidget *>(this))))
        return false;
    const int row = SelectedRow();
    return row >= 0 && (legacy_ || Watchable(std::size_t(row)));
}

void TSymbolTreeForm::DropSelected() {
    const int row = SelectedRow();
    // Checks Watchable for both models and ignores WatchWinOpen, so a legacy drop of a node that
    // cannot be watched adds nothing.
    if (row >= 0 && Watchable(std::size_t(row))) AddTreeRowToWatchWindow(rows_[std::size_t(row)]);
}

void TSymbolTreeForm::JumpToSelected() {
    const int row = SelectedRow();
    std::uint32_t address = 0;
    // Rows with no address end here, before any window opens.
    if (row < 0 || !JumpAddress(std::size_t(row), address)) return;
    // The program window is opened through the main window's hook, then its opcode is highlighted,
    // then the source line; the source window's close callback refreshes the main controls.
    CallHook(MainHooks.OpenWindow, WK_PROGRAM);
    if (PrgWinOpen && PrgWindow != nullptr) PrgWindow->HighlightOpcode(address);
    if (QMdiArea *area = AreaOf(this))
        ShowSourceAddress(area, address, [] { CallHook(MainHooks.ControlsChanged); });
}

void TSymbolTreeForm::closeEvent(QCloseEvent *event) {
    // Unlike the destructor, this clears the globals unconditionally.
    SymbolExplorer = nullptr;
    SymbolWinOpen = false;
    event->accept();
}

TSymbolForm::TSymbolForm(QWidget *parent)
    : TSymbolTreeForm(LegacySymbolRows(), true, "SymbolsTreeView", "Jump to Code...", parent) {
    setProperty(HelpContextProperty, SymbolFormHelpContext);
    setProperty(FormPlacementSectionProperty, "NewSymbolWin");
    resize(294, 470);
}

bool TSymbolForm::Watchable(std::size_t row) const {
    // The legacy selection code: 1 marks a watchable node and 2 a jumpable one; any other value is
    // neither.
    return LegacySelection(rows_, row) == 1;
}

bool TSymbolForm::Jumpable(std::size_t row) const {
    return LegacySelection(rows_, row) == 2;
}

bool TSymbolForm::JumpAddress(std::size_t row, std::uint32_t &address) const {
    return LegacyJumpAddress(rows_, row, address);
}

TSymbolDebugForm::TSymbolDebugForm(QWidget *parent)
    : TSymbolTreeForm(DefaultSymbolRows(), false, "SymbolDebugTree", "Jump to Code..", parent) {
    resize(290, 400);
}

bool TSymbolDebugForm::Watchable(std::size_t row) const {
    return DefaultWatchable(rows_[row]);
}

bool TSymbolDebugForm::Jumpable(std::size_t row) const {
    return DefaultJumpable(rows_[row]);
}

bool TSymbolDebugForm::JumpAddress(std::size_t row, std::uint32_t &address) const {
    // On false `address` is left untouched.
    if (!DefaultJumpable(rows_[row])) return false;
    address = DefaultSymbolAddress(rows_[row]);
    return true;
}

TSymbolTreeForm *OpenSymbolExplorer(QMdiArea *area) {
    // An explorer already open is not brought to the front; the caller gets nullptr.
    if (SymbolWinOpen && SymbolExplorer != nullptr) return nullptr;
    TSymbolTreeForm *form = LegacySymbolMode ? static_cast<TSymbolTreeForm *>(new TSymbolForm)
                                             : static_cast<TSymbolTreeForm *>(new TSymbolDebugForm);
    // The frame is resized to the form's preset size (294x470 legacy, 290x400 default); only the
    // legacy explorer gets the minimize-and-help border.
    const QSize size = form->size();
    QMdiSubWindow *window =
        area->addSubWindow(form, LegacySymbolMode ? MdiBorderFlags(MdiMinimizeHelp) : Qt::WindowFlags());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(size);
    ShowWithFormPlacement(window);
    return form;
}
