#pragma once
// The window over the SfrWindow presenter: a grid of every byte, its popup and its editor.

#include <memory>

#include "app/windows/SfrWindow.h"
#include "app/windows/ui/MemoryForm.h"

class TSfrForm : public TMemoryForm {
    Q_OBJECT

  public:
    explicit TSfrForm(QWidget *parent = nullptr);
    ~TSfrForm() override;

    SfrWindow &Presenter() const { return *presenter_; }

  protected:
    void PopupMenuPopup() override { presenter_->PopupMenuPopup(); }
    std::vector<MenuItemState> MenuItems() const override { return presenter_->PopupMenu(); }
    GridAction Click(const std::string &id) override { return presenter_->MenuClick(id); }
    std::optional<uint32_t> EditorAddress() override { return presenter_->SelectedAddress(); }
    void ShowSelection() override;
    // Also takes back the editors' hooks.
    void FormClose() override;

  private:
    std::unique_ptr<SfrWindow> presenter_;
};
