#include "app/main/ui/FormPlacementKeeper.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <algorithm>
#include <string>

#include "app/main/FormPlacement.h"
#include "app/model/vars.h"
#include "platform/qt/form_size.h"

namespace {

// Before the main window is laid out its area has no size yet: the main window's stands in.
QSize AreaSize(const QMdiSubWindow *window) {
    const QMdiArea *mdi = window->mdiArea();
    return mdi == nullptr ? QSize() : mdi->isVisible() ? mdi->viewport()->size() : mdi->window()->size();
}

void Place(QMdiSubWindow *window, const FormPlacementType &place) {
    window->setGeometry(place.Left, place.Top, place.Width, place.Height);
}

FormPlacementType PlacementOf(const QRect &rect) {
    return {rect.left(), rect.top(), rect.width(), rect.height(), FS_NORMAL};
}

// The place grown, where the window's content needs more, to the least that shows it whole: a size
// kept from a smaller font, or given for another system's, cuts no column and no text.
FormPlacementType GrownToContent(FormPlacementType place, const QMdiSubWindow *window) {
    const QSize least = window->minimumSizeHint();
    place.Width = std::max(place.Width, least.width());
    place.Height = std::max(place.Height, least.height());
    return place;
}

// The window grown to show its content whole, kept inside the area.
void GrowToContent(QMdiSubWindow *window) {
    const FormPlacementType place = PlacementOf(window->geometry());
    const FormPlacementType grown = GrownToContent(place, window);
    if (grown == place) return;
    const QSize area = AreaSize(window);
    Place(window, ClampFormPlacement(grown, area.width(), area.height()));
}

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
        if (type != QEvent::Move && type != QEvent::Resize && type != QEvent::Close &&
            type != QEvent::LayoutRequest)
            return false;
        // Nothing while the window is being destroyed (it is no QMdiSubWindow any more).
        auto *window = qobject_cast<QMdiSubWindow *>(watched);
        if (window == nullptr) return false;
        if (type == QEvent::Close)
            Save(window);
        else if (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
            return false;
        else if (type == QEvent::LayoutRequest)
            GrowToContent(window); // a column or a text grew after the window opened
        else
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
    const std::string section = FormPlacementSection(window);
    const std::optional<FormPlacementType> saved =
        LoadFormPlacement(ProjectSettings.ProjectFile, section, PlacementOf(own));
    const QSize area = AreaSize(window);
    if (saved) Place(window, ClampFormPlacement(GrownToContent(*saved, window), area.width(), area.height()));
    // Sized before it shows, so that the range a memory window reads first is the one it keeps.
    if (!saved) {
        const FormPlacementType fitted = DefaultFormPlacement(
            section, GrownToContent(PlacementOf(own), window), area.width(), area.height());
        window->resize(fitted.Width, fitted.Height);
    }
    window->show();
    // Without a saved place the area has put the window where it likes: it must end inside the area.
    if (!saved)
        Place(window,
              DefaultFormPlacement(section, PlacementOf(window->geometry()), area.width(), area.height()));
    new FormPlacementKeeper(window);
    if (saved && saved->State == FS_MINIMIZED) window->showMinimized();
    if (saved && saved->State == FS_MAXIMIZED) window->showMaximized();
}

void CentreOverWindow(QWidget *window, const QWidget *over) {
    QScreen *screen = over != nullptr ? over->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    // The frame of a window not shown yet is not known: its size stands in.
    const QSize size = window->frameGeometry().size().expandedTo(window->size());
    const FormPlacementType owner =
        PlacementOf(over != nullptr ? over->frameGeometry() : screen->availableGeometry());
    const FormPlacementType place =
        CentredFormPlacement(size.width(), size.height(), owner, PlacementOf(screen->availableGeometry()));
    const QSize frame = size - window->size();
    window->move(place.Left, place.Top);
    if (place.Width < size.width() || place.Height < size.height())
        window->resize(place.Width - frame.width(), place.Height - frame.height());
}

namespace {

// Moves, and if need be shrinks, every top-level window but the main window onto its screen when it is
// shown: a dialog never opens with a part off the screen.
class ScreenKeeper : public QObject {
  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto *window = static_cast<QWidget *>(watched);
        const Qt::WindowType type = window->windowType();
        if (!window->isWindow() || window->inherits("QMainWindow")) return false;
        if (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool) KeepOnScreen(window);
        return false;
    }
};

} // namespace

void KeepWindowsOnScreen() {
    static ScreenKeeper *keeper = nullptr;
    if (keeper != nullptr || QCoreApplication::instance() == nullptr) return;
    keeper = new ScreenKeeper;
    keeper->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(keeper);
}
