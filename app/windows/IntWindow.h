#pragma once
// "Interrupts Configuration System": a grid of the core's interrupt sources (name, vector and the
// request, enable and priority bits) and, below it, EA and the three bits of the selected source.
// A bit whose SFR did not resolve shows "?" and its box acts on nothing; so do the three boxes
// while the remembered row holds no source. Boxes: EA, request, enable, priority.

#include <vector>

#include "app/windows/RegisterWindow.h"

struct IntWinGlobalsType {
    int IntSelectedRow = 1; // row r is source r - 1; kept across windows and projects
};
extern IntWinGlobalsType IntWinGlobals;
inline int &IntSelectedRow = IntWinGlobals.IntSelectedRow;

struct IntCell {
    std::string Text;
    bool Red = false;
};

class IntWindow : public RegisterWindow {
  public:
    IntWindow();

    static constexpr size_t EaBox = 0;
    static constexpr size_t RequestBox = 1;
    static constexpr size_t EnableBox = 2;
    static constexpr size_t PriorityBox = 3;
    static constexpr int Columns = 6;
    static const char *const Headings[Columns];

    void RunUpdate() override;
    void ResetUpdate() override;
    // Repaints after a change made here: changed bits red, the others keep their colour.
    void ValueUpdate();
    // The selected source's bits and names in the bottom bar.
    void CheckUpdate();
    // The user selects grid row `row` (1 is the first source).
    void SelectRow(int row);
    void ClickBox(size_t box, bool checked) override;
    std::string EnterTarget(size_t) const override { return ""; }

    // Rows below the heading: one per source, one empty row without sources.
    std::vector<std::array<IntCell, Columns>> Cells;
    // The grid row highlighted.
    int HighlightedRow = 1;
    std::string RequestLabel = "     ";
    std::string EnableLabel = "     ";
    std::string PriorityLabel = "     ";

  protected:
    void StoreEdit(size_t, uint8_t) override {}

  private:
    void Fill(bool blanks, bool keepColours);
};
