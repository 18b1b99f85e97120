#pragma once
// The watch window of the legacy symbol model, "Watch Variables", over LegacyWatches.
#include <cstdint>
#include <string>

#include <QWidget>

#include "app/debuginfo/LegacyWatch.h"

class QMenu;
class WatchGrid;

class TWatchForm : public QWidget {
    Q_OBJECT

  public:
    // Reads the project's watch file (`watchFile`, "" for none) and shows the list.
    explicit TWatchForm(const std::string &watchFile, QWidget *parent = nullptr);
    ~TWatchForm() override;

    // Rebuilds the grid from the lists, a hardware project reading each watch in external memory from
    // the board just before it is shown (every debug command and change of the list; no red here).
    void RunUpdate();
    // After an add: the grid rebuilt, its last row selected (the remembered item stays).
    void ShowAddedWatch();
    // Rewrites the value cells of the scalar and pointer watches from the images as they are, reading
    // nothing (the run thread's auto refresh has read the board already and waits for this).
    void ShowWatchValues();
    // The item the last click or selection move remembered.
    const LegacyWatchItem &Remembered() const { return remembered_; }
    WatchGrid *Grid() const { return grid_; }

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    void ShowPopup(const QPoint &at);
    void Remember();
    void DeleteSelected();

    WatchGrid *grid_;
    QMenu *popup_;
    std::string watchFile_;
    std::vector<LegacyWatchRow> rows_;
    LegacyWatchItem remembered_;
};

extern TWatchForm *WatchForm;
