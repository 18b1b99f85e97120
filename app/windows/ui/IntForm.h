/*
 * Declares the form that owns an IntWindow and redraws its grid and bar through Sync.
 */
#pragma once
// "Interrupts Configuration System": the IntWindow's grid and its bottom bar.

#include <QWidget>
#include <array>
#include <memory>

#include "app/windows/IntWindow.h"

class QCheckBox;
class QLabel;
class QTableWidget;

class TIntForm : public QWidget {
    Q_OBJECT

  public:
    explicit TIntForm(QWidget *parent = nullptr);
    ~TIntForm() override;

    IntWindow &Window() const { return *window_; }
    void Sync();

  private:
    std::unique_ptr<IntWindow> window_;
    QTableWidget *grid_;
    std::array<QCheckBox *, 4> boxes_{};
    std::array<QLabel *, 3> labels_{};
    // Set while Sync runs, so rows it moves are not reported as selections.
    bool syncing_ = false;
};
