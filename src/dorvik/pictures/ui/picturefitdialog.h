// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pictures/picturefit.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <optional>

class QLabel;
class QRadioButton;

// Asked when a chosen picture is not 704 x 576: names its size and the one
// needed, offers to scale or crop it, and shows the result before the user
// decides.
class PictureFitDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PictureFitDialog)

public:
    PictureFitDialog(const QImage &picture, const QString &fileName, QWidget *parent = nullptr);

    PictureFit fit() const;
    void setFit(PictureFit fit);
    // The picture as it will be taken, 704 x 576.
    QImage result() const { return m_result; }

private:
    void updatePreview();

    QImage m_picture;
    QImage m_result;
    QRadioButton *m_scale;
    QRadioButton *m_crop;
    QLabel *m_preview;
};

// How the views ask: the fit chosen for a picture of another size, nothing
// when the user keeps the picture out. Tests answer it themselves.
using PictureFitChooser = std::function<std::optional<PictureFit>(const QImage &picture, const QString &path)>;

// The chooser that shows a PictureFitDialog over parent.
PictureFitChooser PictureFitAsker(QWidget *parent);
