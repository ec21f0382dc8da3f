#pragma once
#include <QLabel>

// A one-line label that shows as much of its text as its width gives, cut
// with an ellipsis at its end, or in its middle for a path, whose start and
// file name both tell.  Its text stays whole: a screen reader reads it so,
// and its owner gives it a tooltip.  It asks its row for no more than the
// ellipsis: the row decides its width (TGiveWayLayout).
class TElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit TElidedLabel(Qt::TextElideMode mode = Qt::ElideRight, QWidget* parent = nullptr);

    // What it shows at its width now.
    QString ShownText() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect TextArea() const;

    Qt::TextElideMode mode_;
};
