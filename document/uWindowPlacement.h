#pragma once
// Where windows open when no placement of theirs is stored, and the cascade of record windows that all
// share one stored placement.

class QMdiSubWindow;
class QSize;
class QWidget;

// A main window with nothing stored: maximized on the screen it starts on (the one under the mouse),
// with two thirds of that screen's free area, centred, as its normal size for when the user restores it.
void FirstRunPlacement(QWidget* Window);

// The normal size of a record window with nothing stored: at least two thirds of its area.
QSize FirstRunRecordSize(const QMdiSubWindow* Sub);

// A record window that stands in its area with its placement restored (shown or not): when another
// record window, not maximized, stands at the same place, it moves down and right by a title bar's
// height, as many times as needed, starting again at the area's top left corner when it would leave the
// area. It always stands inside the area when it is normal (placed, or restored from maximized). FirstRun
// (nothing stored): it is also maximized, and the first time the user restores it, it takes at least two
// thirds of the area.
void PlaceRecordWindow(QMdiSubWindow* Sub, bool FirstRun);
