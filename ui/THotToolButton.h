#pragma once
#include <QToolButton>

// A raised (not flat) toolbar button that still shows its action's hot
// image while the mouse is over it; Qt styles use the hot (Active) image
// only for flat buttons.
class THotToolButton : public QToolButton {
    Q_OBJECT

public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};
