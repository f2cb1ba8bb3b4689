// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

// A picture of the receiver's screen (704 x 576) in a view that may be
// smaller: shown whole, in its own shape, at full size when there is room
// and scaled down when there is not. It asks for full size but can do with
// a quarter of each side, so a picture never makes its window grow.
class FittedPicture final : public QLabel {
    Q_OBJECT

public:
    explicit FittedPicture(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Where the picture is drawn inside the label.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
