#pragma once
// A memory window's grid cell as the view shows it: its text, colour and corner.

#include <QColor>
#include <QString>
#include <optional>

#include "app/windows/ui/MemoryGridView.h"

namespace form_test {

struct Shown {
    QString Text;
    QColor Colour;
    int Mark = 0;
};

// The cell of `address` in the window's grid, or nothing when the grid does not show it.
template <class Form> std::optional<Shown> CellOf(Form *form, uint32_t address) {
    const MemoryGridModel *model = form->Grid()->Model();
    for (int row = 0; row < model->rowCount(); ++row)
        for (int col = 0; col < model->columnCount(); ++col) {
            const CellView cell = form->Presenter().Cell(row, col + 1);
            if (!cell.HasAddress || cell.Address != address) continue;
            const QModelIndex index = model->index(row, col);
            return Shown{model->data(index, Qt::DisplayRole).toString(),
                         model->data(index, Qt::ForegroundRole).template value<QColor>(),
                         model->data(index, BreakMarkRole).toInt()};
        }
    return std::nullopt;
}

} // namespace form_test
