// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmconfiguration.h"

#include "link/detect.h"
#include "link/linetrace.h"
#include "link/linkthread.h"
#include "link/qtserialport.h"
#include "link/serialsettings.h"

#include "platform/prompt.h"
#include "widgets/named.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSerialPortInfo>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

using namespace Qt::Literals::StringLiterals;

namespace {

// The COM items come first, so item i is COM i + 1.
constexpr int kComItems = 4;

QStringList comItems()
{
    QStringList items;
    for (int n = 1; n <= kComItems; ++n)
        items.append(u"COM "_s + QString::number(n));
    return items;
}

// The ports the system reports beyond the COM items, by the path the link
// can open them by, sorted so the list does not change order between runs.
QStringList systemPorts()
{
    QStringList ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        // COM1 to COM4 are in the list already as "COM 1" to "COM 4".
        const QString name = info.portName();
        if (name.size() == 4 && name.startsWith(u"COM"_s, Qt::CaseInsensitive) && name[3] >= u'1'
            && name[3] <= QChar(u'0' + kComItems))
            continue;
#endif
        if (!ports.contains(info.systemLocation()))
            ports.append(info.systemLocation());
    }
    std::sort(ports.begin(), ports.end());
    return ports;
}

void selectText(QComboBox *list, const QStringList &fields, qsizetype field)
{
    if (field >= fields.size())
        return;
    const int index = list->findText(fields[field].trimmed());
    if (index >= 0)
        list->setCurrentIndex(index);
}

void selectIndex(QComboBox *list, int index)
{
    if (index >= 0 && index < list->count())
        list->setCurrentIndex(index);
}

} // namespace

frmConfiguration::frmConfiguration(Prompt &prompt, CommSettings &comm, const QString &settingsFile, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_prompt(prompt)
    , m_comm(comm)
    , m_settingsFile(settingsFile)
    , m_tabs(named<QTabWidget>(u"SSTab1"_s, this))
    , m_rs232(named<QWidget>(u"tabRS232"_s, m_tabs))
    , m_ok(named<QPushButton>(u"cmdOk"_s, this))
    , m_cancel(named<QPushButton>(u"cmdCancel"_s, this))
    , m_apply(named<QPushButton>(u"cmdApply"_s, this))
{
    setWindowTitle(u"Configuration"_s);

    auto *grid = new QGridLayout(m_rs232);
    grid->setColumnMinimumWidth(1, fontMetrics().horizontalAdvance(u'W') * 12);
    m_comPort = addList(u"cmbComPort"_s, u"lblComPort"_s, u"Com Port:"_s);
    m_speed = addList(u"cmbSpeed"_s, u"lblSpeed"_s, u"Speed (bps):"_s);
    m_dataBits = addList(u"cmbDataBits"_s, u"lblDataBits"_s, u"Data Bits:"_s);
    m_parity = addList(u"cmbParity"_s, u"lblParity"_s, u"Parity Check:"_s);
    m_stopBits = addList(u"cmbStopBits"_s, u"lblStopBits"_s, u"Stop Bits:"_s);
    m_flow = addList(u"cmbFlow"_s, u"lblFlow"_s, u"Handshaking:"_s);
    {
        m_traceFile = named<QLineEdit>(u"txtTraceFile"_s, m_rs232);
        m_traceFile->setPlaceholderText(u"no trace"_s);
        m_traceFile->setToolTip(u"Every byte on the line, with its direction and time, goes into this file"_s);
        auto *text = named<QLabel>(u"lblTraceFile"_s, m_rs232);
        text->setText(u"Line trace file:"_s);
        text->setBuddy(m_traceFile);
        const int row = grid->rowCount();
        grid->addWidget(text, row, 0);
        grid->addWidget(m_traceFile, row, 1);
        connect(m_traceFile, &QLineEdit::textEdited, this, &frmConfiguration::changed);
        m_findReceiver = named<QPushButton>(u"cmdFindReceiver"_s, m_rs232);
        m_findReceiver->setText(u"&Find Receiver"_s);
        grid->addWidget(m_findReceiver, row + 1, 1);
        connect(m_findReceiver, &QPushButton::clicked, this, &frmConfiguration::findReceiver);
    }
    grid->setRowStretch(grid->rowCount(), 1);
    m_tabs->addTab(m_rs232, u"RS232"_s);
    m_tabs->setAccessibleName(u"Connection settings"_s);

    // Editable for device paths the system does not list. Without a completer
    // a typed "/dev/ttyS1" cannot be silently completed to "/dev/ttyS10", and
    // Return matches the items exactly, as paths are matched.
    m_comPort->setEditable(true);
    m_comPort->setCompleter(nullptr);
    m_comPort->setInsertPolicy(QComboBox::InsertAtBottom);
    // Typing alone is a change too: "&Ok" must not drop a path typed without
    // Return.
    connect(m_comPort->lineEdit(), &QLineEdit::textEdited, this, &frmConfiguration::changed);

    m_ok->setText(u"&Ok"_s);
    m_ok->setDefault(true);
    m_cancel->setText(u"&Cancel"_s);
    m_apply->setText(u"&Apply"_s);
    connect(m_ok, &QPushButton::clicked, this, &frmConfiguration::ok);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, &frmConfiguration::apply);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_apply);
    // Tab goes through the settings first, then to the buttons.
    setTabOrder(m_flow, m_traceFile);
    setTabOrder(m_traceFile, m_findReceiver);
    setTabOrder(m_findReceiver, m_ok);
    setTabOrder(m_ok, m_cancel);
    setTabOrder(m_cancel, m_apply);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(m_tabs);
    outer->addLayout(buttons);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // QDialog centres itself over its parent, or the screen, when shown.

    load();
}

QComboBox *frmConfiguration::addList(const QString &name, const QString &labelName, const QString &label)
{
    auto *grid = static_cast<QGridLayout *>(m_rs232->layout());
    auto *list = named<QComboBox>(name, m_rs232);
    auto *text = named<QLabel>(labelName, m_rs232);
    text->setText(label);
    text->setBuddy(list);
    const int row = grid->count() / 2; // a label and a list a row
    grid->addWidget(text, row, 0);
    grid->addWidget(list, row, 1);
    connect(list, &QComboBox::activated, this, &frmConfiguration::changed);
    return list;
}

void frmConfiguration::load()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });

    m_comPort->addItems(comItems() + systemPorts());
    m_speed->addItems({u"110"_s, u"300"_s, u"600"_s, u"1200"_s, u"2400"_s, u"4800"_s, u"9600"_s, u"14400"_s,
                       u"19200"_s, u"38400"_s, u"56000"_s, u"57600"_s, u"115200"_s, u"128000"_s, u"256000"_s});
    m_dataBits->addItems({u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s});
    m_parity->addItems({u"Even"_s, u"Odd"_s, u"None"_s, u"Mark"_s, u"Space"_s});
    m_stopBits->addItems({u"1"_s, u"1.5"_s, u"2"_s});
    m_flow->addItems({u"None"_s, u"XOn/XOff"_s, u"RTS"_s, u"RTS/XOn/XOff"_s});
    for (QComboBox *list : {m_comPort, m_speed, m_dataBits, m_parity, m_stopBits, m_flow})
        list->setCurrentIndex(0);

    // A value a list does not hold leaves the list at its first item.
    if (m_comm.strCommDevice.isEmpty()) {
        selectIndex(m_comPort, m_comm.nCommPort - 1);
    } else {
        // A device that is unplugged, or never listed, is still the port in
        // use: it gets an item, or applying any other change would switch
        // the link to COM 1 behind the user's back.
        int index = m_comPort->findText(m_comm.strCommDevice);
        if (index < 0) {
            m_comPort->addItem(m_comm.strCommDevice);
            index = m_comPort->count() - 1;
        }
        m_comPort->setCurrentIndex(index);
    }
    const QStringList fields = m_comm.strCommSettings.split(u',');
    selectText(m_speed, fields, 0);
    selectText(m_dataBits, fields, 2);
    selectText(m_stopBits, fields, 3);
    selectIndex(m_flow, m_comm.nHandshaking);
    if (fields.size() > 1) {
        const QString letter = fields[1].trimmed().toUpper();
        for (int i = 0; i < m_parity->count(); ++i) {
            if (m_parity->itemText(i).left(1) == letter) {
                m_parity->setCurrentIndex(i);
                break;
            }
        }
    }

    m_traceFile->setText(linetrace::savedFile(m_settingsFile));
    m_apply->setEnabled(false);
}

void frmConfiguration::apply()
{
    const QString port = m_comPort->currentText().trimmed();
    int comItem = -1;
    for (int i = 0; i < kComItems; ++i)
        if (port.compare(m_comPort->itemText(i), Qt::CaseInsensitive) == 0)
            comItem = i;
    if (comItem >= 0) {
        m_comm.nCommPort = comItem + 1;
        m_comm.strCommDevice.clear();
    } else if (!port.isEmpty()) {
        m_comm.strCommDevice = port;
    }
    // A port box emptied by the user names no port: the old one stays.

    m_comm.strCommSettings = m_speed->currentText() + u',' + m_parity->currentText().left(1).toLower() + u','
        + m_dataBits->currentText() + u',' + m_stopBits->currentText();
    m_comm.nHandshaking = m_flow->currentIndex();
    // A settings file that cannot be written costs only the saved copy: the
    // link uses the settings in memory. Apply stays offered, to try again.
    if (!WriteCommSettings(m_comm, m_settingsFile)) {
        m_prompt.warning(u"Can not write the settings file "_s + QDir::toNativeSeparators(m_settingsFile)
                         + u"! The new settings are used until the program ends."_s);
        return;
    }
    const QString trace = m_traceFile->text().trimmed();
    QString why;
    if (!linetrace::follow(trace, &why)) {
        m_prompt.warning(u"The line trace cannot be written: "_s + why);
        return;
    }
    if (trace != linetrace::savedFile(m_settingsFile) && !linetrace::saveFile(m_settingsFile, trace)) {
        m_prompt.warning(u"Can not write the settings file "_s + QDir::toNativeSeparators(m_settingsFile)
                         + u"! The new settings are used until the program ends."_s);
        return;
    }
    m_apply->setEnabled(false);
}

// Tries the wake-up on every port the system lists, on the link thread,
// and offers the first port where a receiver answered.
void frmConfiguration::findReceiver()
{
    const QStringList ports = detect::SystemPorts();
    const QString settings = m_speed->currentText() + u',' + m_parity->currentText().left(1).toLower() + u','
                             + m_dataBits->currentText() + u',' + m_stopBits->currentText();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_findReceiver->setEnabled(false);
    LinkThread thread;
    const std::atomic_bool never{false};
    const QList<detect::Found> found = thread.run([&] {
        QtSerialPort port;
        SteadyClock clock;
        return detect::FindReceivers(ports, settings, port, clock, never);
    });
    m_findReceiver->setEnabled(true);
    QGuiApplication::restoreOverrideCursor();
    m_prompt.information(detect::Describe(found, int(ports.size())).join(u'\n'));
    if (found.isEmpty())
        return;
    int index = m_comPort->findText(found.first().port);
    if (index < 0) {
        m_comPort->addItem(found.first().port);
        index = m_comPort->count() - 1;
    }
    m_comPort->setCurrentIndex(index);
    changed();
}

void frmConfiguration::ok()
{
    if (m_apply->isEnabled())
        apply();
    accept();
}

void frmConfiguration::changed()
{
    m_apply->setEnabled(true);
}
