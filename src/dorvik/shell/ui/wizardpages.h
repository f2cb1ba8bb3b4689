// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/wizardrules.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// The pages and buttons the Create and Save As wizards have in common, so
// the two look alike and filter typing alike.
namespace wizardpages {

// "Header Infomation": the four texts of an SSU header and the system type.
struct HeaderPage {
    QGroupBox *frame;
    QComboBox *sysType;
    QLineEdit *vendorName;
    QLineEdit *productModel;
    QLineEdit *chipType;
    QLineEdit *version;

    wizard::HeaderTexts texts() const;
    // The box of a header check, nullptr for the boxes of other pages.
    QLineEdit *box(wizard::Box which) const;
};
HeaderPage makeHeaderPage(QWidget *parent);

// "Information": where the file's banks go. Its number boxes take only what
// fits them while the user types.
struct BankPage {
    QGroupBox *frame;
    QLineEdit *startBank;
    QLineEdit *bankOffset;
    QLineEdit *dbVersion;
    QLineEdit *bankNumber;
    QCheckBox *backup;

    wizard::BankTexts texts() const;
    // The box of a bank check, nullptr for the header boxes.
    QLineEdit *box(wizard::Box which) const;
};
BankPage makeBankPage(QWidget *parent, const QString &bankNumberLabel);

// "Cancel", "<<Previous" and ">>Next" at the right of a row; ">>Next" is
// wide enough to read "Finish" without the row moving.
struct Buttons {
    QHBoxLayout *row;
    QPushButton *cancel;
    QPushButton *previous;
    QPushButton *next;
};
Buttons makeButtons(QWidget *parent);

inline const QString kNextCaption = QStringLiteral(">>Next");
inline const QString kFinishCaption = QStringLiteral("Finish");

// Shows a value of the receiver's layout in a number box.
void showNumber(QLineEdit *box, qint64 value);
// The value of a number box after its page's checks, 0 if it holds none.
qint32 numberOf(const QLineEdit *box);

// Sends the user back to the box a check refused.
void focusBox(QLineEdit *box);

void centreOnScreen(QWidget *window);

} // namespace wizardpages
