// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>
#include <QString>

class QLabel;

// The window shown while the program starts: its icon and name in large
// type, and a line saying what start-up is doing ("Loading...").
class frmSplash final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmSplash)

public:
    explicit frmSplash(const QString &programTitle, QWidget *parent = nullptr);

    // Start-up runs before the event loop, so the new text is painted at
    // once rather than when the loop next gets round to it.
    void setStatus(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_picture;
    QLabel *m_status;
};
