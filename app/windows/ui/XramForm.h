#pragma once
// The external data memory window over the XramWindow presenter: one page in the grid, a 100 ms
// timer that follows scrolling, resizing and page changes, and the page and go-to dialogs.

#include <memory>

#include "app/windows/XramWindow.h"
#include "app/windows/ui/MemoryForm.h"

class QTimer;

class TXramForm : public TMemoryForm {
    Q_OBJECT

  public:
    explicit TXramForm(QWidget *parent = nullptr);
    ~TXramForm() override;

    XramWindow &Presenter() const { return *presenter_; }
    QTimer *Timer() const { return XRamTimer; }

  protected:
    void PopupMenuPopup() override { presenter_->PopupMenuPopup(); }
    std::vector<MenuItemState> MenuItems() const override { return presenter_->PopupMenu(); }
    GridAction Click(const std::string &id) override { return presenter_->MenuClick(id); }
    std::optional<uint32_t> EditorAddress() override { return presenter_->EditorAddress(); }
    void ShowSelection() override;
    void Act(GridAction action) override;
    void FormClose() override;
    void showEvent(QShowEvent *event) override;

  private:
    std::unique_ptr<XramWindow> presenter_;
    QTimer *XRamTimer;
    bool shown_ = false;
};
