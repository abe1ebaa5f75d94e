#include "uScrollPadding.h"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

void SetScrollPadding(QScrollArea* Sender) {
    if (!Sender) return;
    QScrollBar* bar = Sender->verticalScrollBar();
    // The scroll area hides the bar's container, not the bar, so ask about visibility up to the pane.
    const bool visible = bar && bar->isVisibleTo(Sender);
    if (visible && bar->width() != ScrollPaddingWidth) bar->setFixedWidth(ScrollPaddingWidth);
    QWidget* parent = Sender->parentWidget();
    if (!parent) return;
    QLayout* layout = parent->layout();
    QMargins m = layout ? layout->contentsMargins() : parent->contentsMargins();
    const int right = visible ? 0 : ScrollPaddingWidth;
    if (m.right() == right) return;
    m.setRight(right);
    if (layout)
        layout->setContentsMargins(m);
    else
        parent->setContentsMargins(m);
}
