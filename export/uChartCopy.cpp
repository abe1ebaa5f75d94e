/*
 * Copies channel charts to the clipboard and gives them Ctrl+C and a context menu. One event
 * filter on the whole application sees every mouse press and context-menu request. For a chart
 * that sits in an analog or digital frame, the filter remembers it as the last chart clicked in
 * its oscillogram window. On a context-menu request it shows the copy actions. InstallChartCopy
 * creates that filter once under the main window. For each oscillogram window the main window
 * reports, it adds a Ctrl+C shortcut that asks the filter for the target chart and copies its
 * image.
 */
#include "uChartCopy.h"

#include "TChart.h"
#include "TChartTools.h"
#include "uAFrame.h"
#include "uDFrame.h"
#include "uFormat.h"
#include "uMain.h"
#include "ufrmOscil.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHash>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QShortcut>

namespace {

// The channel frame a chart belongs to (analog or digital), or nullptr for any other widget.
QWidget* FrameOf(const QObject* Object) {
    const auto* chart = dynamic_cast<const TChart*>(Object);
    if (!chart) return nullptr;
    QWidget* parent = chart->parentWidget();
    // Only a chart whose direct parent is a frame counts; a chart nested any deeper gives nullptr.
    if (qobject_cast<TAFrame1*>(parent) || qobject_cast<TDFrame1*>(parent)) return parent;
    return nullptr;
}

TfrmOscil* OscilOf(const QWidget* Widget) {
    // The search starts at the parent, so Widget itself is never returned.
    for (QWidget* w = Widget ? Widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* oscil = qobject_cast<TfrmOscil*>(w)) return oscil;
    return nullptr;
}

// Watches the presses on channel charts (the chart last clicked in each window is what Ctrl+C copies when the
// mouse is elsewhere) and gives the charts their context menu.
class TChartCopy : public QObject {
public:
    // Filtering on qApp lets eventFilter see the events of every object, so charts created later
    // need no registration.
    explicit TChartCopy(QObject* Parent) : QObject(Parent) { qApp->installEventFilter(this); }

    // The chart Ctrl+C copies in Oscil: the one under the mouse, else the one last clicked.
    TChart* Target(TfrmOscil* Oscil) const {
        QWidget* under = QApplication::widgetAt(QCursor::pos());
        // Walking up from the widget under the cursor finds the chart even when a child of it is
        // hit; a chart of another window is passed over.
        for (QWidget* w = under; w; w = w->parentWidget())
            if (FrameOf(w) && OscilOf(w) == Oscil) return static_cast<TChart*>(w);
        // Gives nullptr when nothing was clicked in this window or the remembered chart has since
        // been destroyed, because the QPointer clears itself.
        return fLast.value(Oscil);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        const QEvent::Type type = Event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::ContextMenu) return false;
        QWidget* frame = FrameOf(Watched);
        if (!frame) return false;
        auto* chart = static_cast<TChart*>(Watched);
        TfrmOscil* oscil = OscilOf(chart);
        if (oscil) {
            // The destroyed connection is made only on the window's first insertion, so each
            // window gets exactly one; it drops the key once the window is gone.
            if (!fLast.contains(oscil))
                connect(oscil, &QObject::destroyed, this, [this, oscil] { fLast.remove(oscil); });
            fLast.insert(oscil, chart);
        }
        // A plain press still reaches the chart, because false is returned; only the context-menu
        // event is consumed, so the chart shows no menu of its own.
        if (type != QEvent::ContextMenu) return false;
        QMenu menu;
        QAction* image = menu.addAction(QStringLiteral("Копировать изображение"));
        // The shortcut here only labels the item with Ctrl+C; the key itself is handled by the
        // window's QShortcut.
        image->setShortcut(QKeySequence::Copy);
        connect(image, &QAction::triggered, chart, [chart] { CopyChartImage(*chart); });
        if (auto* analog = qobject_cast<TAFrame1*>(frame)) {
            QAction* values = menu.addAction(QStringLiteral("Копировать значения"));
            connect(values, &QAction::triggered, analog, [analog] { CopyReadout(*analog); });
        }
        menu.exec(static_cast<QContextMenuEvent*>(Event)->globalPos());
        return true;
    }

private:
    QHash<TfrmOscil*, QPointer<TChart>> fLast;
};

} // namespace

QImage ChartImage(TChart& Chart) {
    return Chart.grab().toImage();
}

QString ReadoutText(const TAFrame1& Frame) {
    QStringList lines;
    lines << Frame.AnatationCaption->Text();
    lines << QStringLiteral("t = ") + FloatToStr(Frame.Cursor->Value(), QLocale()) + QStringLiteral(" мс");
    lines << Frame.Anotation->Lines();
    while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines.join(u'\n') + u'\n';
}

void CopyChartImage(TChart& Chart) {
    const QImage image = ChartImage(Chart);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    auto* data = new QMimeData;
    // The image goes on as image data and as PNG bytes, so a program that reads either form finds
    // it; the clipboard takes ownership of the QMimeData.
    data->setImageData(image);
    data->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(data);
}

void CopyReadout(const TAFrame1& Frame) {
    QGuiApplication::clipboard()->setText(ReadoutText(Frame));
}

void InstallChartCopy(TfrmMain& Main) {
    auto* copy = new TChartCopy(&Main);
    QObject::connect(&Main, &TfrmMain::OscilCreated, copy, [copy](TfrmOscil* Oscil) {
        auto* shortcut = new QShortcut(QKeySequence::Copy, Oscil);
        // The shortcut fires only while focus is inside this window, so each window copies one of
        // its own charts.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, Oscil, [copy, Oscil] {
            if (TChart* chart = copy->Target(Oscil)) CopyChartImage(*chart);
        });
    });
}
