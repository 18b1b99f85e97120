#pragma once
// The watch window of the default symbol model, "Watch Variables", over WatchDebugList.
#include <QWidget>

class QMenu;
class WatchGrid;

class TWatchDebugForm : public QWidget {
    Q_OBJECT

  public:
    // Reads the project's watch file (`watchFile`, "" for none) and shows the list.
    explicit TWatchDebugForm(const std::string &watchFile, QWidget *parent = nullptr);
    ~TWatchDebugForm() override;

    void WatchDisplay();
    // Reads every row again (a hardware project's from the board first); changed values red
    // (RunUpdate), or none red (ResetUpdate: opening, loading a file, a reset).
    void RunUpdate();
    void ResetUpdate();
    // RunUpdate without the board's read: the run thread's auto refresh has read it and waits for this.
    void ShowReadValues();
    // After rows were added or unfolded: shows them, read from the board in a hardware project.
    void ShowNewRows();
    // After the window opened or a watch file was loaded: the values the file holds, none read (a
    // hardware project's memory is read from the board for the next RunUpdate).
    void ShowStoredValues();

    WatchGrid *Grid() const { return grid_; }
    int SelectedWatch() const;

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    void Refresh(bool markChanges);
    void ShowValues(bool markChanges);
    void ShowPopup(const QPoint &at);

    WatchGrid *grid_;
    QMenu *popup_;
    std::string watchFile_;
};

// The open window, or nullptr.
extern TWatchDebugForm *WatchDebugForm;
