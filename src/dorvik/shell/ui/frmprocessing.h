// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>
#include <QString>

class QLabel;

// The small "please wait" window over the main window while long work runs.
// It is shown, not run: the caller carries on with the work and hides or
// deletes the window afterwards. The hourglass turns only while the work
// lets the event loop run; between those moments the window still shows a
// still hourglass and the latest status.
class frmProcessing final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmProcessing)

public:
    explicit frmProcessing(QWidget *parent = nullptr);

    // Painted at once, as the work holding the event loop would otherwise
    // keep the new text from showing.
    void setStatus(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void placeOverParent();

    QWidget *m_picture;
    QLabel *m_status;
};
