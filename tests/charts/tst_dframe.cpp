/*
 * Qt Test cases for the digital strip list and, together with the analog frame list, the channel
 * panes of a record window. TestDFrame builds a TDFrameList from digital channel descriptions,
 * loads a TSampleStore into it with AfterAllDataLoad, and checks the resulting TDFrame1 strips:
 * their step series, names, hover colour and sort orders. TestChannelPanes places both lists under
 * one master chart whose bottom axis every frame shares. It then drives scrolling, cursors,
 * clicks, resizing and scroll-bar padding through real widget events. Every test calls AddCharts
 * before AfterAllDataLoad, and the store's digital columns are indexed by channel position,
 * skipped channels included.
 */
#include "uAFrameList.h"
#include "uDFrameList.h"
#include "uTestRegistry.h"
#include "uTestStore.h"

#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>
#include <numbers>

// QTest::addColumn and QFETCH only accept types known to the meta-type system, so both vector
// types used as data columns are declared here.
Q_DECLARE_METATYPE(std::vector<int>)
Q_DECLARE_METATYPE(std::vector<double>)

namespace {

// Flattens a series into x0, y0, x1, y1, ... so a whole step trace can be checked against an
// expected vector in one QCOMPARE.
std::vector<double> Points(const TChartSeries& Series) {
    std::vector<double> xy;
    for (int i = 0; i < Series.Count(); ++i) {
        xy.push_back(Series.XValue(i));
        xy.push_back(Series.YValue(i));
    }
    return xy;
}

// A panel that holds one list, with the right padding the padding rule switches.
QWidget* MakePanel(QWidget* Parent, QScrollArea* List) {
    auto* panel = new QWidget(Parent);
    auto* layout = new QVBoxLayout(panel);
    // The right margin starts at 16, the scroll-bar width the tests expect. The lists drop it to 0
    // while their bar is shown and restore it when the bar hides, so the charts' right edge stays
    // put.
    layout->setContentsMargins(0, 0, 16, 0);
    layout->addWidget(List);
    return panel;
}

} // namespace

// Tests of TDFrameList and its TDFrame1 strips on their own, without a window on screen.
class TestDFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void Steps_data();
    void Steps();
    void BracketedNameGetsNoStrip();
    void NameHintAndHover();
    void Sort();
};

// Each row pairs a 0/1 column with the flattened points expected from it. An empty points vector
// tells Steps to compute the expected trace itself.
void TestDFrame::Steps_data() {
    QTest::addColumn<std::vector<int>>("values");
    QTest::addColumn<std::vector<double>>("points");
    // Rows at 0, 1, 2, ... ms.
    QTest::newRow("0 1 1 0") << std::vector<int>{0, 1, 1, 0}
                             << std::vector<double>{1, -5, 1, 1, 3, 1, 3, -5, 3, -5, 3, -5};
    QTest::newRow("all zero: only the closing points")
        << std::vector<int>{0, 0, 0} << std::vector<double>{2, -5, 2, -5};
    QTest::newRow("all one: one block from the first to the last row")
        << std::vector<int>{1, 1, 1} << std::vector<double>{0, -5, 0, 1, 2, 1, 2, -5};
    QTest::newRow("ends on 1") << std::vector<int>{0, 0, 1} << std::vector<double>{2, -5, 2, 1, 2, 1, 2, -5};
    QTest::newRow("one row") << std::vector<int>{1} << std::vector<double>{0, -5, 0, 1, 0, 1, 0, -5};
    // Kept as a bit per row: the same steps (computed below).
    std::vector<int> flicker(70000);
    for (std::size_t i = 0; i < flicker.size(); ++i) flicker[i] = (i * 7 / 3 + i / 50) % 2;
    QTest::newRow("flickering, kept as bits") << flicker << std::vector<double>{};
}

void TestDFrame::Steps() {
    QFETCH(std::vector<int>, values);
    QFETCH(std::vector<double>, points);
    // Computes the expected trace with the same rule as the hand-written rows, so the dense column
    // must produce the same steps as a plain one.
    if (points.empty()) {
        // Two points per change of level, the level before and after; back to -5 at the last row.
        double level = -5;
        for (std::size_t i = 0; i < values.size(); ++i)
            if ((values[i] ? 1.0 : -5.0) != level) {
                points.insert(points.end(), {double(i), level, double(i), -level - 4});
                // -level - 4 swaps the two levels: -5 becomes 1 and 1 becomes -5.
                level = -level - 4;
            }
        // values.size() - 1 assumes at least one row, which every data row has.
        const double last = double(values.size() - 1);
        points.insert(points.end(), {last, level, last, -5});
    }
    TSampleStore store;
    SetTimes(store, values.size(), 1000);
    store.Digital.push_back(MakeDigitalColumn(values));
    // Guards the data set itself: only the row tagged with "bits" may build a dense column, so
    // that row really exercises the bit storage path.
    QCOMPARE(store.Digital.back().Dense(), QByteArray(QTest::currentDataTag()).contains("bits"));
    TChart master;
    master.BottomAxis()->SetMinMax(0, 3);
    TDFrameList list;
    // Arguments are the channels, the master bottom axis, an empty click handler and the strip
    // height in pixels.
    list.AddCharts({MakeDigital(1, QStringLiteral("D1"))}, master.BottomAxis(), {}, 17);
    list.AfterAllDataLoad(store);
    TDFrame1* strip = list.ChtList[0];
    // The low level -5 lies below the -1 to 1 left-axis range checked below.
    QCOMPARE(Points(*strip->Series), points);
    QCOMPARE(strip->Cursor->Value(), 0.0);
    QCOMPARE(strip->Series->CustomHorizAxis(), master.BottomAxis());
    QCOMPARE(strip->cht->BottomAxis()->Master(), master.BottomAxis());
    // The strip's vertical range is fixed at -1 to 1, whatever the data.
    QCOMPARE(strip->cht->LeftAxis()->Minimum(), -1.0);
    QCOMPARE(strip->cht->LeftAxis()->Maximum(), 1.0);
}

void TestDFrame::BracketedNameGetsNoStrip() {
    TSampleStore store;
    SetTimes(store, 3, 1000);
    store.Digital.push_back(MakeDigitalColumn({0, 0, 0}));
    store.Digital.push_back(MakeDigitalColumn({1, 1, 1}));
    store.Digital.push_back(MakeDigitalColumn({0, 1, 1}));
    store.Digital.push_back(MakeDigitalColumn({1, 1, 1}));
    TChart master;
    TDFrameList list;
    // The second name is fully bracketed inside surrounding spaces; the fourth has only an opening
    // bracket, so only the second should be skipped.
    list.AddCharts({MakeDigital(1, "D1"), MakeDigital(2, QStringLiteral("  [Резерв] ")), MakeDigital(3, "D3"),
                    MakeDigital(4, "[open")},
                   master.BottomAxis(), {}, 17);
    QCOMPARE(list.ChtList.size(), 4);
    // A skipped channel keeps its slot in ChtList as nullptr, so indexes still match channel
    // positions. Object names use that position, hence frmD0, frmD2 and frmD3.
    QVERIFY(list.ChtList[1] == nullptr);
    QCOMPARE(list.ChtList[0]->objectName(), QStringLiteral("frmD0"));
    QCOMPARE(list.ChtList[2]->objectName(), QStringLiteral("frmD2"));
    QCOMPARE(list.ChtList[3]->objectName(), QStringLiteral("frmD3"));
    QCOMPARE(list.DisplayList.size(), 3);
    // Tag is the position in DisplayList, not in ChtList: the third channel shows second and gets
    // Tag 1.
    QCOMPARE(list.DisplayList[1]->Tag, 1);
    QCOMPARE(list.Container()->findChildren<TDFrame1*>(Qt::FindDirectChildrenOnly).size(), 3);
    list.AfterAllDataLoad(store);
    // Each strip draws its own column; the skipped channel's column is not shifted onto the next.
    QCOMPARE(Points(*list.ChtList[2]->Series), (std::vector<double>{1, -5, 1, 1, 2, 1, 2, -5}));
    QCOMPARE(Points(*list.ChtList[0]->Series), (std::vector<double>{2, -5, 2, -5}));
}

void TestDFrame::NameHintAndHover() {
    TChart master;
    TDFrameList list;
    list.AddCharts({MakeDigital(1, QStringLiteral("Пуск ДЗ"))}, master.BottomAxis(), {}, 17);
    TDFrame1* strip = list.ChtList[0];
    QCOMPARE(strip->Anotation->Text(), QStringLiteral("Пуск ДЗ"));
    QCOMPARE(strip->cht->toolTip(), QStringLiteral("Пуск ДЗ"));
    QCOMPARE(strip->Info().ch_id, QStringLiteral("Пуск ДЗ"));
    // 225 is the left margin the strip chart reports; RenderPicture gives the master chart the
    // same margin so the time axes line up.
    QCOMPARE(strip->cht->MarginLeft(), 225);
    const QColor normal = strip->cht->Color();
    strip->FrameMouseEnter();
    // Entering the strip tints the chart; leaving it must restore the exact colour it had before.
    QCOMPARE(strip->cht->Color(), QColor(218, 237, 250));
    strip->FrameMouseLeave();
    QCOMPARE(strip->cht->Color(), normal);
}

void TestDFrame::Sort() {
    TChart master;
    TDFrameList list;
    // "[x]" is bracketed and gets no strip, so four names take part in sorting.
    list.AddCharts({MakeDigital(1, "b"), MakeDigital(2, "[x]"), MakeDigital(3, QStringLiteral("Б")),
                    MakeDigital(4, "B"), MakeDigital(5, "a1")},
                   master.BottomAxis(), {}, 17);
    list.SortDisplayList();
    list.RePainChtList();
    QStringList names;
    for (TDFrame1* s : list.DisplayList) names << s->Info().ch_id;
    // The expected order follows code points, case-sensitively: "B" (0x42) comes before "a1", then
    // "b", then the Cyrillic "Б".
    QCOMPARE(names, QStringList({"B", "a1", "b", QStringLiteral("Б")}));
    // RePainChtList renumbers Tag to match the new display positions.
    for (qsizetype i = 0; i < list.DisplayList.size(); ++i) QCOMPARE(list.DisplayList[i]->Tag, int(i));
    list.SortDisplayListDefault();
    names.clear();
    for (TDFrame1* s : list.DisplayList) names << s->Info().ch_id;
    // The default order restores channel order, with the skipped "[x]" still absent.
    QCOMPARE(names, QStringList({"b", QStringLiteral("Б"), "B", "a1"}));
}

// Both lists together, as a record's window holds them.
class TestChannelPanes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ManyChannels();
    void RenderPicture();
};

// 32 analog and 64 digital channels are enough to overflow both panes, so both get scroll bars.
void TestChannelPanes::ManyChannels() {
    constexpr std::size_t Rows = 400;
    TSampleStore store;
    SetTimes(store, Rows, 1000);
    std::vector<TAnalog> analogs;
    for (std::uint32_t c = 0; c < 32; ++c) {
        analogs.push_back(
            MakeAnalog(c + 1, QStringLiteral("U%1").arg(c + 1), QStringLiteral("ABC").mid(c % 3, 1)));
        std::vector<std::int32_t> raw(Rows);
        for (std::size_t i = 0; i < Rows; ++i)
            raw[i] = static_cast<std::int32_t>(std::lround(100 * std::sin(0.1 * i + c)));
        AddAnalog(store, analogs.back(), raw);
    }
    std::vector<TDigital> digitals;
    for (std::uint32_t d = 0; d < 64; ++d) {
        digitals.push_back(MakeDigital(d + 1, QStringLiteral("D%1").arg(d + 1)));
        std::vector<int> v(Rows);
        // Channel d toggles every d + 5 rows; for example, channel 1 (d = 0) changes level at rows
        // 5, 10, 15, ...
        for (std::size_t i = 0; i < Rows; ++i) v[i] = (i / (d + 5)) % 2;
        store.Digital.push_back(MakeDigitalColumn(v));
    }
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* master = new TChart(&window);
    master->setFixedHeight(30);
    master->BottomAxis()->SetMinMax(0, Rows - 1);
    layout->addWidget(master);
    auto* alist = new TAFrameList;
    auto* dlist = new TDFrameList;
    QWidget* pnlA = MakePanel(&window, alist);
    QWidget* pnlD = MakePanel(&window, dlist);
    // Stretch factors 3 and 2 split the height left by the 30-pixel master between the analog and
    // digital panes.
    layout->addWidget(pnlA, 3);
    layout->addWidget(pnlD, 2);
    QList<TChart*> clicked;
    const TChtClickEvent click = [&](TChart* Sender, const QPoint&) { clicked.append(Sender); };
    // Analog frames are 80 px tall and digital strips 17 px, which the y checks below rely on.
    alist->AddCharts(analogs, master->BottomAxis(), 50, click, 80);
    dlist->AddCharts(digitals, master->BottomAxis(), click, 17);
    alist->AfterAllDataLoad(store);
    dlist->AfterAllDataLoad(store);
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();

    QCOMPARE(alist->ChtList.size(), 32);
    QCOMPARE(dlist->DisplayList.size(), 64);
    // Stacked in display order, each with its own height.
    for (qsizetype i = 0; i < alist->DisplayList.size(); ++i)
        QCOMPARE(alist->DisplayList[i]->y(), 80 * int(i));
    for (qsizetype i = 0; i < dlist->DisplayList.size(); ++i)
        QCOMPARE(dlist->DisplayList[i]->y(), 17 * int(i));
    // Both panes scroll: bar 16 wide, no right padding.
    for (QScrollArea* list : {static_cast<QScrollArea*>(alist), static_cast<QScrollArea*>(dlist)}) {
        QVERIFY(list->verticalScrollBar()->isVisibleTo(list));
        QCOMPARE(list->verticalScrollBar()->width(), 16);
        QCOMPARE(list->parentWidget()->layout()->contentsMargins().right(), 0);
    }

    // The wheel over a chart scrolls the pane by a twentieth of its height; the chart does not pan.
    for (TFramePane* list : {static_cast<TFramePane*>(alist), static_cast<TFramePane*>(dlist)}) {
        // Each pane is tested through its first chart, cast to QWidget so both branches have one
        // type.
        QWidget* chart = list == alist ? static_cast<QWidget*>(alist->ChtList[0]->cht)
                                       : static_cast<QWidget*>(dlist->ChtList[0]->cht);
        const double axisMin = master->BottomAxis()->Minimum();
        const int before = list->verticalScrollBar()->value();
        const QPoint pos(300, 5);
        // An angle delta of -120 is one wheel notch toward the user, which scrolls the pane down.
        QWheelEvent down(pos, chart->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &down);
        // One notch moves the bar by a twentieth of the pane height; a pane 400 px tall moves by
        // 20. Scrolling back up must return exactly to the start value.
        QCOMPARE(list->verticalScrollBar()->value(), before + list->height() / 20);
        QWheelEvent up(pos, chart->mapToGlobal(pos), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &up);
        QCOMPARE(list->verticalScrollBar()->value(), before);
        // The master axis minimum is unchanged, so the wheel did not pan the time axis.
        QCOMPARE(master->BottomAxis()->Minimum(), axisMin);
    }

    // Every cursor follows.
    for (int point : {0, 1, 199, int(Rows) - 1}) {
        // SetCursor moves every analog frame's cursor at once and stores the row in its Tag.
        // Digital strips are set one by one here.
        alist->SetCursor(point);
        for (TDFrame1* strip : dlist->DisplayList) strip->Cursor->SetValue(point);
        for (TAFrame1* frame : alist->ChtList) {
            QCOMPARE(frame->Cursor->Tag(), point);
            QCOMPARE(frame->Cursor->Value(), double(point));
            QVERIFY(frame->Anotation->Text().startsWith(QStringLiteral("Y = ")));
        }
        for (TDFrame1* strip : dlist->DisplayList) QCOMPARE(strip->Cursor->Value(), double(point));
    }

    // A click on any chart reaches the handler with that chart.
    QTest::mouseClick(alist->ChtList[0]->cht, Qt::LeftButton, {}, QPoint(400, 20));
    QTest::mouseClick(dlist->ChtList[0]->cht, Qt::LeftButton, {}, QPoint(400, 8));
    // The analog click comes first, so the handler must receive the charts in the order they were
    // clicked.
    QCOMPARE(clicked, (QList<TChart*>{alist->ChtList[0]->cht, dlist->ChtList[0]->cht}));

    // Dragging the bottom strip changes the frame's height, never below 50 pixels.
    TAFrame1* frame = alist->ChtList[0];
    QWidget* grip = frame->pnlResize;
    // g is the press point in frame coordinates. The frame's new height equals the pointer's y in
    // frame coordinates, so a move 40 px down in grip coordinates gives g.y() + 40.
    const QPoint g = grip->mapTo(frame, QPoint(5, 1));
    QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(5, 1));
    QVERIFY(frame->StartResize);
    // During a drag the event's button is NoButton while the buttons mask holds LeftButton, as for
    // a real drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 41), grip->mapToGlobal(QPointF(5, 41)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grip, &move);
    QCOMPARE(frame->height(), g.y() + 40);
    QMouseEvent tiny(QEvent::MouseMove, QPointF(5, -200), grip->mapToGlobal(QPointF(5, -200)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grip, &tiny);
    // A pointer far above the frame would give a negative height; it is held at the 50-pixel floor
    // instead.
    QCOMPARE(frame->height(), 50);
    QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(5, 1));
    // Releasing the button ends resizing, so later moves no longer change the height.
    QVERIFY(!frame->StartResize);
}

void TestChannelPanes::RenderPicture() {
    constexpr std::size_t Rows = 200;
    TSampleStore store;
    SetTimes(store, Rows, 1000);
    // Two scaled sines and a third channel whose peaks lie beyond its limits: gaps, not drawn.
    std::vector<TAnalog> analogs{MakeAnalog(1, "Ia", "A", "A", 0.01), MakeAnalog(2, "Ub", "B", "kV", 0.01),
                                 MakeAnalog(3, QStringLiteral("3I0"), "N", "A", 1, -80, 80)};
    const double amplitude[3] = {10000, 5000, 100};
    for (std::size_t c = 0; c < analogs.size(); ++c) {
        std::vector<std::int32_t> raw(Rows);
        for (std::size_t i = 0; i < Rows; ++i)
            raw[i] = static_cast<std::int32_t>(
                std::lround(amplitude[c] * std::sin(2 * std::numbers::pi * 50 * (i / 1000.0) + c)));
        AddAnalog(store, analogs[c], raw);
    }
    std::vector<TDigital> digitals{MakeDigital(1, QStringLiteral("Пуск защиты")), MakeDigital(2, "[R]"),
                                   MakeDigital(3, QStringLiteral("Отключение Q1"))};
    std::vector<int> start(Rows, 0), trip(Rows, 0);
    for (std::size_t i = 40; i < 150; ++i) start[i] = 1;
    for (std::size_t i = 90; i < 120; ++i) trip[i] = 1;
    // The skipped "[R]" channel still needs its own column, since columns are indexed by channel
    // position; it reuses the start trace.
    store.Digital = {MakeDigitalColumn(start), MakeDigitalColumn(start), MakeDigitalColumn(trip)};

    QWidget window;
    window.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* timePanel = new QWidget(&window);
    auto* timeLayout = new QVBoxLayout(timePanel);
    timeLayout->setContentsMargins(0, 0, 16, 0);
    auto* master = new TChart(timePanel);
    master->setFixedHeight(30);
    master->SetMarginLeft(225);
    master->SetMarginRight(2);
    master->LeftAxis()->SetVisible(false);
    master->BottomAxis()->SetMinMax(0, Rows - 1);
    timeLayout->addWidget(master);
    layout->addWidget(timePanel);
    auto* alist = new TAFrameList;
    auto* dlist = new TDFrameList;
    layout->addWidget(MakePanel(&window, alist), 1);
    QWidget* pnlD = MakePanel(&window, dlist);
    // Two visible strips of 17 px fit inside 60 px; the skipped channel takes no space.
    pnlD->setFixedHeight(60);
    layout->addWidget(pnlD);
    alist->AddCharts(analogs, master->BottomAxis(), 50, {}, 150);
    dlist->AddCharts(digitals, master->BottomAxis(), {}, 17);
    alist->AfterAllDataLoad(store);
    dlist->AfterAllDataLoad(store);
    window.resize(1000, 560);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    alist->SetCursor(100);
    for (TDFrame1* s : dlist->DisplayList) s->Cursor->SetValue(100);
    // DisplayList[1] is the trip channel, because "[R]" is absent; hovering it puts the highlight
    // colour into the picture.
    dlist->DisplayList[1]->FrameMouseEnter();
    QCoreApplication::processEvents();
    // Few frames: no scroll bar, the padding keeps the right edge.
    QVERIFY(!alist->verticalScrollBar()->isVisibleTo(alist));
    QCOMPARE(alist->parentWidget()->layout()->contentsMargins().right(), 16);
    // A taller frame brings the bar without the pane changing size; the padding follows.
    alist->ChtList[2]->SetFrameHeight(400);
    QTRY_VERIFY(alist->verticalScrollBar()->isVisibleTo(alist));
    QTRY_COMPARE(alist->parentWidget()->layout()->contentsMargins().right(), 0);
    alist->ChtList[2]->SetFrameHeight(150);
    QTRY_COMPARE(alist->parentWidget()->layout()->contentsMargins().right(), 16);
    // The readout stays left of the value labels.
    TAFrame1* frame = alist->ChtList[0];
    // The readout must end more than 50 px left of the plot area, clear of the value labels.
    QVERIFY(frame->Anotation->Bounds().right() < frame->cht->ChartRect().left() - 50);
    const QImage picture = window.grab().toImage();
    // The grab is saved to a file for viewing, and the test fails if saving fails.
    QVERIFY(picture.save(QStringLiteral("/tmp/frames.png")));
}

// Registers both test classes. The moc include supplies the Q_OBJECT code for classes defined in
// this source file.
WAVELOOK_REGISTER_TEST(TestDFrame)
WAVELOOK_REGISTER_TEST(TestChannelPanes)
#include "tst_dframe.moc"
