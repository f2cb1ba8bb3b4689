// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class Prompt;
class QLabel;
class QLineEdit;

// "Move To...": the number a channel moves to, within the range of numbers
// its satellite spans.
class frmChannelMoveTo final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmChannelMoveTo)

public:
    explicit frmChannelMoveTo(Prompt &prompt, QWidget *parent = nullptr);

    void setMinChannelNo(int number) { m_min = number; }
    void setMaxChannelNo(int number) { m_max = number; }
    int MinChannelNo() const { return m_min; }
    int MaxChannelNo() const { return m_max; }
    // Setting shows the current number; reading gives the number typed.
    void setChannelNo(int number);
    // What "Current Channel:" says when a block of channels moves.
    void setCurrentText(const QString &text);
    int ChannelNo() const;
    bool Cancel() const { return !m_confirmed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void edited();
    void ok();

    Prompt &m_prompt;
    QLabel *m_lblCurrent;
    QLineEdit *m_txtMoveTo;
    QString m_last;
    int m_min = 0;
    int m_max = 0;
    bool m_confirmed = false;
};
