#pragma once
// The right-padding rule that keeps the plot areas of a window's chart columns at one horizontal position,
// whether a list pane shows its vertical scroll bar or not. The settings module forwards to it.

class QScrollArea;

// The width of a list pane's vertical scroll bar, and the padding that stands in for it.
constexpr int ScrollPaddingWidth = 16;

// Visible vertical scroll bar: the bar becomes 16 pixels wide and the right padding of Sender's parent 0;
// no scroll bar: that padding becomes 16. The padding is the right contents margin of the parent's layout,
// or of the parent itself when it has none.
void SetScrollPadding(QScrollArea* Sender);
