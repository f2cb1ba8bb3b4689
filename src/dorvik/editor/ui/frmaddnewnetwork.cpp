// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmaddnewnetwork.h"

#include "displaygrid.h"
#include "editor/networkedits.h"
#include "platform/prompt.h"
#include "store/maintenance.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// A number as the user may write one: sign, digits, a decimal point.
bool numericValue(const QString &text, double *value)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || !(t.front().isDigit() || t.front() == u'-' || t.front() == u'+' || t.front() == u'.'))
        return false;
    bool ok = false;
    *value = t.toDouble(&ok);
    return ok;
}

} // namespace

// The widgets are made without a parent and become children of the dialog once the layout at 71 is
// installed on it.
frmAddNewNetwork::frmAddNewNetwork(Prompt &prompt, Store &store, QWidget *parent)
    : QDialog(parent)
    , m_prompt(prompt)
    , m_store(store)
    , m_txtLongitude(new QLineEdit)
    , m_txtSatName(new QLineEdit)
    , m_cmdOK(new QPushButton(u"OK"_s))
    , m_cmdCancel(new QPushButton(u"Cancel"_s))
{
    setObjectName(u"frmAddNewNetwork"_s);
    setWindowTitle(u"Add New Network"_s);
    m_txtLongitude->setObjectName(u"txtLongitude"_s);
    m_txtSatName->setObjectName(u"txtSatName"_s);
    m_cmdOK->setObjectName(u"cmdOK"_s);
    m_cmdCancel->setObjectName(u"cmdCancel"_s);
    m_cmdOK->setDefault(true);
    m_txtSatName->setMaxLength(network::kNameLength);
    // The predicate refuses any name holding a single or a double quote. The box also cannot grow
    // past network::kNameLength characters.
    m_txtSatName->setValidator(new LiveCheckValidator(
        [](const QString &text) { return !text.contains(u'\'') && !text.contains(u'"'); }, m_txtSatName));

    auto *frame = new QGroupBox;
    auto *form = new QFormLayout(frame);
    auto *longitudeRow = new QHBoxLayout;
    longitudeRow->addWidget(m_txtLongitude);
    longitudeRow->addWidget(new QLabel(u"0.1 Degree"_s));
    form->addRow(u"Longitude:"_s, longitudeRow);
    // labelForField gives the QLabel that addRow built from the string. Making the box its buddy
    // ties the label to the box rather than to the row layout.
    if (auto *label = qobject_cast<QLabel *>(form->labelForField(longitudeRow)))
        label->setBuddy(m_txtLongitude);
    form->addRow(u"Satellite Name:"_s, m_txtSatName);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    // The dialog keeps its size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_txtLongitude->installEventFilter(this);
    m_txtSatName->installEventFilter(this);
    // textEdited fires only for the user's typing, not for setText. The take-back in
    // longitudeEdited therefore never calls itself again.
    connect(m_txtLongitude, &QLineEdit::textEdited, this, &frmAddNewNetwork::longitudeEdited);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmAddNewNetwork::ok);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

qint16 frmAddNewNetwork::Longitude() const
{
    double value = 0;
    // Text that is not a number yields 0, just as a cancel does.
    if (!m_confirmed || !numericValue(m_txtLongitude->text(), &value))
        return 0;
    // The typed value is rounded, so "12.6" gives 13. A value that passed longitudeLeft fits in
    // qint16.
    return static_cast<qint16>(qRound(value));
}

QString frmAddNewNetwork::SatelliteName() const
{
    return m_confirmed ? network::CleanName(m_txtSatName->text()) : QString();
}

void frmAddNewNetwork::keepFocus(QLineEdit *box)
{
    // A zero-delay shot runs after the current event, such as a focus-out or a message box
    // closing, is done. Without it, the focus change under way would win. Because the call is tied
    // to box, it is dropped if box is destroyed first.
    QTimer::singleShot(0, box, [box] {
        box->setFocus();
        box->selectAll();
    });
}

void frmAddNewNetwork::longitudeEdited(const QString &text)
{
    double value = 0;
    bool takeBack = false;
    if (text.isEmpty()) {
        takeBack = false;
    } else if (numericValue(text, &value)) {
        // Only the range is checked here, without rounding. A keystroke that makes the value
        // negative or larger than kHighestLongitude is undone.
        takeBack = value < 0 || value > network::kHighestLongitude;
    } else if (!text.back().isDigit()) {
        takeBack = true;
    } else {
        // Non-numeric text that ends in a digit, such as a pasted "a12", is kept in the box. The
        // user gets a warning instead.
        m_prompt.warning(u"Invalid format!"_s, u"WARNING"_s);
        keepFocus(m_txtLongitude);
    }
    if (takeBack) {
        // The caret steps back one place, to where the refused character went. For example, "123x"
        // with the caret at 4 becomes "123" with the caret at 3.
        const int cursor = m_txtLongitude->cursorPosition();
        m_txtLongitude->setText(m_lastLongitude);
        m_txtLongitude->setCursorPosition(qMax(0, cursor - 1));
        return;
    }
    // This is the last accepted text, which the next take-back restores.
    m_lastLongitude = text;
}

bool frmAddNewNetwork::longitudeLeft()
{
    const QString text = m_txtLongitude->text();
    // An empty box passes. ok() treats it as adding nothing.
    if (text.isEmpty())
        return true;
    double value = 0;
    if (!numericValue(text, &value)) {
        m_prompt.error(u"Invalid format!"_s, u"WARNING"_s);
        keepFocus(m_txtLongitude);
        return false;
    }
    // The upper bound is tested on the rounded value, so a fraction that rounds back into range
    // passes. Any negative value fails, even -0.2, which would round to 0.
    if (value < 0 || qRound(value) > network::kHighestLongitude) {
        m_prompt.warning(u"Overflow!!\nLongitude range is between 0 and 3599."_s, u"WARNING"_s);
        keepFocus(m_txtLongitude);
        return false;
    }
    return true;
}

bool frmAddNewNetwork::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    // Selection is deferred until the focus change and any click that caused it have been handled.
    // Otherwise the click would clear it.
    if (box && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, box, &QLineEdit::selectAll);
    if (box == m_txtLongitude && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Cancel leaves without checks, OK makes them itself; a message box
        // or another window takes the focus without leaving.
        const QWidget *next = QApplication::focusWidget();
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason)
            && next != m_cmdCancel && next != m_cmdOK)
            longitudeLeft();
    }
    // The base filter is still consulted, so the event still reaches the box.
    return QDialog::eventFilter(watched, event);
}

void frmAddNewNetwork::ok()
{
    // This runs the leave checks with their messages. It also covers a press of OK, which the
    // focus-out path skips.
    if (!longitudeLeft())
        return;
    if (m_txtSatName->text().contains(u'\'')) {
        m_txtSatName->setFocus();
        return;
    }
    const QString text = m_txtLongitude->text();
    double value = 0;
    // An empty box fails numericValue, so no query is made. Other text is numeric by now, after
    // longitudeLeft. The check uses the rounded value, the same one Longitude() returns.
    if (numericValue(text, &value)
        && CountRows(m_store, u"FROM SatNetwork WHERE Longitude=?"_s, {qRound(value)}) > 0) {
        m_prompt.warning(u"Longitude Value "_s + text + u" has Exist!"_s);
        m_txtLongitude->setFocus();
        return;
    }
    // An empty longitude adds nothing.
    m_confirmed = !text.isEmpty();
    if (m_confirmed)
        accept();
    else
        reject();
}
