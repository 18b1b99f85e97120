#pragma once
// The grid both watch windows share: seven columns, whole-row selection, the popup of their commands,
// drops from the symbol explorers and the file dialogs of "Save to file" and "Load from file".
#include <functional>
#include <memory>
#include <string>

#include <QFileDialog>
#include <QTableWidget>

class QMenu;
class QMimeData;

class WatchGrid : public QTableWidget {
    Q_OBJECT

  public:
    WatchGrid(const QStringList &headers, QWidget *parent);

    // One row's cells; red paints the value cell.
    void SetRow(int row, const std::string &mark, const std::string &name, const std::string &value,
                const std::string &address, const std::string &memory, const std::string &type,
                bool red = false, const std::string &hint = {});
    // Row count: `rows` + the header; an empty list keeps one empty row.
    void SetRows(int rows);
    void FitColumns();

    // A drop from a symbol explorer: whether the dragged data is taken, and the drop, which the
    // explorer's own handler adds. Set by the window's opener; while empty nothing is taken.
    std::function<bool(const QMimeData *)> CanDrop;
    std::function<void()> Dropped;
    std::function<void()> Toggle;    // double-click and "*"
    std::function<void()> CycleKey;  // "/"
    std::function<void()> DeleteKey; // Del

  protected:
    bool Takes(const QDropEvent *event) const;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

// The dialog both watch windows save and load with, as the choosers below show it: the watch-file
// filter, the default extension "wch" (a name typed without one gets ".wch") and, when saving, a
// question before an existing file is overwritten.
std::unique_ptr<QFileDialog> MakeWatchFileDialog(QWidget *parent, QFileDialog::AcceptMode mode);

// The file the watch dialogs chose, "" when cancelled. Tests set these to answer without a dialog.
extern std::function<std::string(QWidget *parent)> ChooseWatchFileToSave;
extern std::function<std::string(QWidget *parent)> ChooseWatchFileToLoad;
