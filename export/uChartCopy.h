#pragma once
// Copying from a record's charts: Ctrl+C puts the chart under the mouse (or the one last clicked) on the
// clipboard as an image with its caption and readout; the charts' context menu offers the same and, on an
// analog chart, "Копировать значения", the readout as text.

#include <QImage>
#include <QString>

class TAFrame1;
class TChart;
class TfrmMain;

// The chart as it is shown.
QImage ChartImage(TChart& Chart);
// The readout of an analog chart as lines of text: its caption, the cursor's time and what the readout
// shows.
QString ReadoutText(const TAFrame1& Frame);

// Onto the clipboard: the image (also as PNG data), or the readout's text.
void CopyChartImage(TChart& Chart);
void CopyReadout(const TAFrame1& Frame);

// Ctrl+C and the context menu on the charts of every oscillogram window of Main.
void InstallChartCopy(TfrmMain& Main);
