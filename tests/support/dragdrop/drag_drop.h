#pragma once
// A drag and drop as the mouse makes it, through Qt's events: the source view's selected items give
// the data (as their view would for a drag), then the target gets enter, move and, when it took
// the drag, the drop. Returns whether the drop was accepted. No platform drag runs, so this works
// under the offscreen platform.
#include <QAbstractItemView>
#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <memory>

namespace testing_support {

inline bool DropOnto(const QMimeData *data, QWidget *target) {
    if (data == nullptr || target == nullptr) return false;
    const QPoint at = target->rect().center();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted()) return false;
    QDropEvent drop(QPointF(at), actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// The data of the view's selected items (its current item when none is selected).
inline std::unique_ptr<QMimeData> DragData(QAbstractItemView *source) {
    QModelIndexList items = source->selectionModel()->selectedIndexes();
    if (items.isEmpty() && source->currentIndex().isValid()) items.push_back(source->currentIndex());
    return std::unique_ptr<QMimeData>(items.isEmpty() ? nullptr : source->model()->mimeData(items));
}

// Drags the selection of `source` onto `target` (an item view's drops go to its viewport).
inline bool DragAndDrop(QAbstractItemView *source, QWidget *target) {
    if (auto *view = qobject_cast<QAbstractItemView *>(target)) target = view->viewport();
    const std::unique_ptr<QMimeData> data = DragData(source);
    return DropOnto(data.get(), target);
}

} // namespace testing_support
