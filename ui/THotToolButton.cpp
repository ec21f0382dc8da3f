/*
 * Paints the button through the style, swapping in the icon's Active pixmap only while it is
 * enabled and under the mouse.
 */
#include "ui/THotToolButton.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

void THotToolButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    if (isEnabled() && underMouse())
        option.icon = QIcon(option.icon.pixmap(option.iconSize, devicePixelRatio(), QIcon::Active));
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}
