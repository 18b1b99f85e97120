#include "app/main/ui/FormPlacementKeeper.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <string>

#include "app/main/FormPlacement.h"
#include "app/model/vars.h"

namespace {

std::string FormPlacementSection(const QMdiSubWindow *window) {
    const QWidget *form = window->widget();
    if (form != nullptr) {
        const QVariant section = form->property(FormPlacementSectionProperty);
        if (section.isValid()) return section.toString().toStdString();
    }
    return (form != nullptr ? form->metaObject() : window->metaObject())->className();
}

// Follows the window's place in its normal state (a minimised window's frame is no place to keep)
// and writes it into the project file when the window closes.
class FormPlacementKeeper : public QObject {
  public:
    explicit FormPlacementKeeper(QMdiSubWindow *window) : QObject(window), Normal(window->geometry()) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Move && type != QEvent::Resize && type != QEvent::Close) return false;
        // Nothing while the window is being destroyed (it is no QMdiSubWindow any more).
        const auto *window = qobject_cast<const QMdiSubWindow *>(watched);
        if (window == nullptr) return false;
        if (type == QEvent::Close)
            Save(window);
        else if (!(window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
            Normal = window->geometry();
        return false;
    }

  private:
    void Save(const QMdiSubWindow *window) const {
        FormPlacementType placement{Normal.left(), Normal.top(), Normal.width(), Normal.height(), FS_NORMAL};
        if (window->isMinimized()) placement.State = FS_MINIMIZED;
        if (window->isMaximized()) placement.State = FS_MAXIMIZED;
        SaveFormPlacement(ProjectSettings.ProjectFile, FormPlacementSection(window), placement);
    }

    QRect Normal;
};

} // namespace

void ShowWithFormPlacement(QMdiSubWindow *window) {
    const QRect own = window->geometry();
    const std::optional<FormPlacementType> saved =
        LoadFormPlacement(ProjectSettings.ProjectFile, FormPlacementSection(window),
                          {own.left(), own.top(), own.width(), own.height(), FS_NORMAL});
    if (saved) {
        // Before the main window is laid out its area has no size yet: the main window's stands in.
        const QMdiArea *mdi = window->mdiArea();
        const QSize area = mdi == nullptr     ? QSize()
                           : mdi->isVisible() ? mdi->viewport()->size()
                                              : mdi->window()->size();
        const FormPlacementType place = ClampFormPlacement(*saved, area.width(), area.height());
        window->setGeometry(place.Left, place.Top, place.Width, place.Height);
    }
    new FormPlacementKeeper(window);
    window->show();
    if (saved && saved->State == FS_MINIMIZED) window->showMinimized();
    if (saved && saved->State == FS_MAXIMIZED) window->showMaximized();
}
