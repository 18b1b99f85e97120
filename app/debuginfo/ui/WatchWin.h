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

    // Rebuilds the grid from the lists, a hardware project's read from the board first (every debug
    // command and change of the list; no red in this window).
    void RunUpdate();
    // Rebuilds the grid from the images as they are, reading nothing (the run thread's auto refresh
    // has read the board already and waits for this).
    void ShowWatchValues();
    WatchGrid *Grid() const { return grid_; }

  signals:
    void closed();

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    void ShowPopup(const QPoint &at);
    LegacyWatchItem Selected() const;

    WatchGrid *grid_;
    QMenu *popup_;
    std::string watchFile_;
    std::vector<LegacyWatchRow> rows_;
};

extern TWatchForm *WatchForm;
