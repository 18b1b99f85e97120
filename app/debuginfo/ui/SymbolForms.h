#pragma once
// The symbol explorers, one per symbol model: a tree of the program's symbols whose nodes can be
// added to the watch window (menu or drag) or shown in the program and source windows. The trees
// come from SymbolTree; the forms show them and forward the user's choices.

#include <QWidget>

#include <string>
#include <vector>

#include "app/debuginfo/SymbolTree.h"

class QAction;
class QMenu;
class QMimeData;
class QMdiArea;
class QTreeWidget;
class QTreeWidgetItem;

class TSymbolTreeForm : public QWidget {
    Q_OBJECT

  public:
    ~TSymbolTreeForm() override;

    // Selects the node whose texts from its root joined by "/" are `path`; false when none is.
    bool SelectPath(const std::string &path);
    // "Add Symbol to Watch..." on the selected node; the selection then moves to the next node.
    void AddSelectedToWatch();
    // A drag over a watch window: whether it comes from this explorer's tree and the watch window
    // takes it (the legacy window takes any node, the default one a watchable symbol).
    bool DragAccepted(const QMimeData *data) const;
    // The drop: the selected node's symbol is added; the selection stays.
    void DropSelected();
    void JumpToSelected();
    // The node paths in tree order, for winview.
    std::vector<std::string> NodePaths() const;
    QTreeWidget *Tree() const { return tree_; }

  protected:
    TSymbolTreeForm(std::vector<SymbolTreeRow> rows, bool legacy, const char *treeName,
                    const char *jumpCaption, QWidget *parent);
    virtual bool Watchable(std::size_t row) const = 0;
    virtual bool Jumpable(std::size_t row) const = 0;
    virtual bool JumpAddress(std::size_t row, std::uint32_t &address) const = 0;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    int SelectedRow() const;

    std::vector<SymbolTreeRow> rows_;

  private:
    void UpdateMenu();

    bool legacy_;
    bool activationWatched_ = false;
    QTreeWidget *tree_;
    std::vector<QTreeWidgetItem *> items_;
    QMenu *menu_;
    QAction *add_;
    QAction *jump_;
};

// The legacy model's explorer.
class TSymbolForm : public TSymbolTreeForm {
    Q_OBJECT
  public:
    explicit TSymbolForm(QWidget *parent = nullptr);

  protected:
    bool Watchable(std::size_t row) const override;
    bool Jumpable(std::size_t row) const override;
    bool JumpAddress(std::size_t row, std::uint32_t &address) const override;
};

// The default model's explorer.
class TSymbolDebugForm : public TSymbolTreeForm {
    Q_OBJECT
  public:
    explicit TSymbolDebugForm(QWidget *parent = nullptr);

  protected:
    bool Watchable(std::size_t row) const override;
    bool Jumpable(std::size_t row) const override;
    bool JumpAddress(std::size_t row, std::uint32_t &address) const override;
};

// The open explorer of either model, or nullptr: callers reach it through this, never through a
// form of the other model.
extern TSymbolTreeForm *SymbolExplorer;

// The format a drag from an explorer's tree carries beside Qt's own: which explorer it comes from.
inline constexpr const char *SymbolNodeMimeType = "application/x-vexo-symbol-node";

// The main window's opener: the explorer of the model in use, nullptr when one is open already.
TSymbolTreeForm *OpenSymbolExplorer(QMdiArea *area);
