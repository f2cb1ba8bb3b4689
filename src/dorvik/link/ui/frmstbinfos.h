// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

struct LinkState;

class BankLayoutStrip;
class QLabel;

// "STB Information": what the connected receiver said about itself, and the
// flash layout file in use. The receiver's details fill it once the link is
// made. It shows the link it is given, which outlives it.
class frmSTBInfoS final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmSTBInfoS)

public:
    explicit frmSTBInfoS(const LinkState &link, QWidget *parent = nullptr);

    // Redraws the view from the receiver information.
    void Form_Refresh();

private:
    QWidget *makeLegend(QWidget *parent);

    const LinkState &m_link;

    QLabel *m_txtConfigFile;
    BankLayoutStrip *m_picBankLayout;
    QList<QLabel *> m_values;
};
