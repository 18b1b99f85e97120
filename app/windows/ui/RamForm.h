#pragma once
// The window over the RamWindow presenter: a grid of every byte, its popup and its editor.

#include <memory>

#include "app/windows/RamWindow.h"
#include "app/windows/ui/MemoryForm.h"

class TRamForm : public TMemoryForm {
    Q_OBJECT

  public:
    explicit TRamForm(QWidget *parent = nullptr);
    ~TRamForm() override;

    RamWindow &Presenter() const { return *presenter_; }

  protected:
    void PopupMenuPopup() override { presenter_->PopupMenuPopup(); }
    std::vector<MenuItemState> MenuItems() const override { return presenter_->PopupMenu(); }
    GridAction Click(const std::string &id) override { return presenter_->MenuClick(id); }
    std::optional<uint32_t> EditorAddress() override { return presenter_->SelectedAddress(); }
    void ShowSelection() override;
    // Also takes back the editors' hooks.
    void FormClose() override;

  private:
    std::unique_ptr<RamWindow> presenter_;
};
