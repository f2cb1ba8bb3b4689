// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmaddnewtransport.h"

#include "displaygrid.h"
#include "store/valuetables.h"
#include "editor/transponderedits.h"

#include "namedbutton.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

frmAddNewTransport::frmAddNewTransport(QWidget *parent)
    : QDialog(parent)
    , m_txtFrequency(new QLineEdit)
    , m_txtSymbolRate(new QLineEdit)
    , m_cmbPolarization(new QComboBox)
{
    setObjectName(u"frmAddNewTransport"_s);
    setWindowTitle(u"Add New Transport"_s);
    m_txtFrequency->setObjectName(u"txtFrequency"_s);
    m_txtSymbolRate->setObjectName(u"txtSymbolRate"_s);
    m_cmbPolarization->setObjectName(u"cmbPolarization"_s);
    // Both boxes get the same length limit, right alignment, character predicate and
    // select-on-focus filter.
    for (QLineEdit *box : {m_txtFrequency, m_txtSymbolRate}) {
        box->setMaxLength(transponder::kNumberLength);
        box->setAlignment(Qt::AlignRight);
        box->setValidator(new LiveCheckValidator(
            [](const QString &text) { return transponder::AcceptsText(transponder::Frequency, text); }, box));
        box->installEventFilter(this);
    }
    // Polarization() is the row in this list, and the first entry is chosen by default.
    m_cmbPolarization->addItems(values::aPolarization());
    m_cmbPolarization->setCurrentIndex(0);

    auto *frame = new QGroupBox;
    auto *form = new QFormLayout(frame);
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(u"Frequency"_s, m_txtFrequency);
    form->addRow(u"Symbol Rate"_s, m_txtSymbolRate);
    form->addRow(u"Polarization"_s, m_cmbPolarization);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    // okCancelRow makes the OK and Cancel buttons; OK is routed to ok().
    layout->addLayout(okCancelRow(this, &frmAddNewTransport::ok));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void frmAddNewTransport::setTransportNo(int number)
{
    // For example, setTransportNo(3) gives "Add New Transport - TP3".
    setWindowTitle(u"Add New Transport - TP"_s + QString::number(number));
}

int frmAddNewTransport::Frequency() const
{
    // QString::toInt gives 0 for an empty box or text that does not parse.
    return m_txtFrequency->text().toInt();
}

void frmAddNewTransport::setFrequency(int frequency)
{
    m_txtFrequency->setText(QString::number(frequency));
}

int frmAddNewTransport::SymbolRate() const
{
    return m_txtSymbolRate->text().toInt();
}

void frmAddNewTransport::setSymbolRate(int symbolRate)
{
    m_txtSymbolRate->setText(QString::number(symbolRate));
}

int frmAddNewTransport::Polarization() const
{
    // This is the position in values::aPolarization(), not the text shown. It is -1 when the combo
    // is empty.
    return m_cmbPolarization->currentIndex();
}

void frmAddNewTransport::setPolarization(int polarization)
{
    m_cmbPolarization->setCurrentIndex(polarization);
}

bool frmAddNewTransport::eventFilter(QObject *watched, QEvent *event)
{
    // The deferral lets the focus change and its click finish, so the selection survives.
    if (auto *box = qobject_cast<QLineEdit *>(watched); box && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, box, &QLineEdit::selectAll);
    return QDialog::eventFilter(watched, event);
}

void frmAddNewTransport::ok()
{
    // An empty box takes the focus back with no message, and the dialog stays open. Both numbers
    // are needed before m_confirmed can be set.
    if (m_txtFrequency->text().isEmpty()) {
        m_txtFrequency->setFocus();
        return;
    }
    if (m_txtSymbolRate->text().isEmpty()) {
        m_txtSymbolRate->setFocus();
        return;
    }
    // This is the only place that sets m_confirmed. A reject leaves Cancel() true.
    m_confirmed = true;
    accept();
}
