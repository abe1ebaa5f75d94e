#include "uWindowPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace {

constexpr Qt::WindowStates Enlarged = Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;

QSize AreaSize(const QMdiSubWindow* Sub) {
    const QMdiArea* area = Sub->mdiArea();
    return area ? area->viewport()->size() : QSize();
}

QSize TwoThirds(const QSize& Size) {
    return QSize((Size.width() * 2 + 2) / 3, (Size.height() * 2 + 2) / 3);
}

QPoint Cascade(const QMdiSubWindow* Sub, QPoint Pos) {
    const QMdiArea* area = Sub->mdiArea();
    if (!area) return Pos;
    QList<QPoint> taken;
    for (const QMdiSubWindow* w : area->subWindowList())
        if (w != Sub && !w->isHidden() && !(w->windowState() & Enlarged)) taken.append(w->pos());
    const int step = Sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, Sub);
    const QSize room = AreaSize(Sub);
    // A window larger than the area (or an area not grown to its size yet, at start) fits nowhere: it
    // only moves on, and the area scrolls.
    const bool fits = Sub->width() <= room.width() && Sub->height() <= room.height();
    // Each open window can push it once; beyond that every place is taken anyway.
    for (qsizetype i = 0; i <= taken.size() && taken.contains(Pos); ++i) {
        Pos += QPoint(step, step);
        if (fits && (Pos.x() + Sub->width() > room.width() || Pos.y() + Sub->height() > room.height()))
            Pos = QPoint(0, 0);
    }
    return Pos;
}

// Grows a restored window to two thirds of its area, keeping it inside the area.
void EnsureTwoThirds(QMdiSubWindow* Sub) {
    const QSize room = AreaSize(Sub);
    if (room.isEmpty()) return;
    const QSize size = Sub->size().expandedTo(TwoThirds(room)).boundedTo(room);
    Sub->resize(size);
    const int x = std::clamp(Sub->x(), 0, room.width() - size.width());
    const int y = std::clamp(Sub->y(), 0, room.height() - size.height());
    Sub->move(x, y);
}

// A normal window inside its area: no larger than the area and moved in where it stands out.
void KeepInArea(QMdiSubWindow* Sub) {
    const QSize room = AreaSize(Sub);
    if (room.isEmpty() || (Sub->windowState() & Enlarged)) return;
    const QSize size = Sub->size().boundedTo(room);
    if (size != Sub->size()) Sub->resize(size);
    Sub->move(std::clamp(Sub->x(), 0, room.width() - size.width()),
              std::clamp(Sub->y(), 0, room.height() - size.height()));
}

} // namespace

void FirstRunPlacement(QWidget* Window) {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = Window->screen();
    if (!screen) return;
    const QRect free = screen->availableGeometry();
    const QSize size = TwoThirds(free.size()).expandedTo(Window->minimumSize()).boundedTo(free.size());
    Window->resize(size);
    Window->move(free.x() + (free.width() - size.width()) / 2,
                 free.y() + (free.height() - size.height()) / 2);
    Window->setWindowState(Window->windowState() | Qt::WindowMaximized);
}

QSize FirstRunRecordSize(const QMdiSubWindow* Sub) {
    const QSize room = AreaSize(Sub);
    return Sub->size().expandedTo(TwoThirds(room)).boundedTo(room.isEmpty() ? Sub->size() : room);
}

void PlaceRecordWindow(QMdiSubWindow* Sub, bool FirstRun) {
    const Qt::WindowStates state = Sub->windowState();
    if (state & Enlarged) {
        // The normal geometry is the one kept for restoring; it is set while the window is normal.
        Sub->setWindowState(state & ~Enlarged);
        Sub->move(Cascade(Sub, Sub->pos()));
        Sub->setWindowState(state);
    } else {
        Sub->move(Cascade(Sub, Sub->pos()));
        KeepInArea(Sub);
    }
    // A placement stored on a larger screen, or a window restored from maximized, stands in the area; the
    // area may reach its size only once the main window is shown.
    QTimer::singleShot(0, Sub, [Sub] { KeepInArea(Sub); });
    QObject::connect(Sub, &QMdiSubWindow::windowStateChanged, Sub,
                     [Sub](Qt::WindowStates Old, Qt::WindowStates New) {
                         if ((Old & Enlarged) && !(New & Enlarged)) KeepInArea(Sub);
                     });
    if (!FirstRun) return;
    Sub->setWindowState(Sub->windowState() | Qt::WindowMaximized);
    // Restoring gives the size the window had before it was maximized, which was set while the area may
    // not have had its final size yet (the main window is still being maximized at start).
    auto* once = new QObject(Sub);
    QObject::connect(Sub, &QMdiSubWindow::windowStateChanged, once,
                     [Sub, once](Qt::WindowStates Old, Qt::WindowStates New) {
                         if (!(Old & Qt::WindowMaximized) || (New & Enlarged)) return;
                         EnsureTwoThirds(Sub);
                         once->deleteLater();
                     });
}
