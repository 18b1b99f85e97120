#pragma once
// The registers panel at the left of the main window: R0..R7 of the four banks, PC, SP, the data
// pointers, MXAX, PSW with its flag boxes, ACC and B. A field is read-only until double-clicked;
// leaving it commits the entry, Enter moves to the next field, any update cancels an edit. While a
// command runs, the entries and flag clicks wait for it (RegsPanel.h); the PC is refused then.

#include <QWidget>
#include <array>
#include <functional>

#include "app/main/RegsPanel.h"

class QCheckBox;
class QLabel;
class QLineEdit;

class TRegsFrame : public QWidget {
    Q_OBJECT

  public:
    explicit TRegsFrame(QWidget *parent = nullptr);

    void RegsEnable();
    void RegsDisable();
    void FinishEdition();
    void ResetUpdate();
    void ValueUpdate();
    void RunUpdate();
    void Bank0Update() { BankUpdate(0); }
    void Bank1Update() { BankUpdate(1); }
    void Bank2Update() { BankUpdate(2); }
    void Bank3Update() { BankUpdate(3); }
    void CpuUpdate();
    void AluUpdate();

    QLineEdit *Field(RegField field) const { return Fields[field]; }
    QCheckBox *FlagBox(int bit) const { return Flags[bit]; }
    QLabel *BankLabel(int bank) const { return BankLabels[bank]; }
    bool Editing(RegField field) const { return Edited[field]; }
    bool MarkedRed(RegField field) const { return Marks.Marked(field); }

    // RefreshRegisterViews of the main window.
    std::function<void()> OnRefreshRegisterViews;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    enum class Look { Black, Red, WindowText, Editing };
    void BankUpdate(int bank);
    void BankTitles();
    void FlagUpdate();
    void SetLook(RegField field, Look look);
    void ShowValue(RegField field, Look look, bool repaint);
    void MarkChange(RegField field);
    bool Dptr1Shown() const;
    void BeginEdit(RegField field);
    void EndEdit(RegField field);
    void RefreshAfterCommit(RegRefresh refresh);
    void FlagClicked(int bit);
    int FieldIndex(QObject *object) const;

    std::array<QLineEdit *, RF_COUNT> Fields{};
    std::array<bool, RF_COUNT> Edited{};
    std::array<QCheckBox *, 8> Flags{}; // by PSW bit
    std::array<QLabel *, 4> BankLabels{};
    RegChangeMarks Marks;
    bool RegsUpdating = false;
    uint32_t RegsSavedValue = 0; // RegsSavedValue and RegsSavedWideValue in one
};
