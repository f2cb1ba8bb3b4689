// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtserialport.h"

#include "link/linetrace.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

QSerialPort::Parity parityOf(char parity)
{
    switch (parity) {
    case 'e': return QSerialPort::EvenParity;
    case 'o': return QSerialPort::OddParity;
    case 'm': return QSerialPort::MarkParity;
    case 's': return QSerialPort::SpaceParity;
    default: return QSerialPort::NoParity;
    }
}

QSerialPort::StopBits stopBitsOf(double stopBits)
{
    if (stopBits == 2)
        return QSerialPort::TwoStop;
    if (stopBits == 1.5)
        return QSerialPort::OneAndHalfStop;
    return QSerialPort::OneStop;
}

// How long a write may take to leave the port before we call it stuck: a
// full 1K block at 9600 baud needs about a second.
constexpr int kWriteTimeoutMs = 5000;

} // namespace

bool QtSerialPort::open(const QString &name, const SerialSettings &settings)
{
    if (m_port.isOpen())
        m_port.close();
    m_port.setPortName(name);
    m_openFailure = PortOpenFailure::Busy;
    m_openFailureReason.clear();
    if (!m_port.open(QIODevice::ReadWrite)) {
        noteOpenFailure(name);
        return false;
    }
    // The link never uses flow control, whatever the settings file keeps
    // for handshaking.
    const bool configured = m_port.setBaudRate(settings.baudRate)
                            && m_port.setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits))
                            && m_port.setParity(parityOf(settings.parity))
                            && m_port.setStopBits(stopBitsOf(settings.stopBits))
                            && m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        m_port.close();
        return false;
    }
    askLowLatency();
    linetrace::opened(name, u"%1,%2,%3,%4"_s.arg(settings.baudRate)
                                .arg(QChar::fromLatin1(settings.parity))
                                .arg(settings.dataBits)
                                .arg(settings.stopBits));
    return true;
}

// A USB serial adapter holds what it has received until its buffer fills or
// its latency timer (16 ms by default) runs out, and stop-and-wait XModem
// waits for every answer: about a sixth of the line is lost to it. Linux
// drivers take ASYNC_LOW_LATENCY as a request to hand bytes over at once
// (FTDI's sets its timer to 1 ms). Ports that know nothing of it, such as
// pseudo-terminals, refuse to be asked and are used as they are; the old
// setting comes back when the port closes.
void QtSerialPort::askLowLatency()
{
    m_lowLatencySet = false;
#ifdef Q_OS_LINUX
    const int fd = static_cast<int>(m_port.handle());
    serial_struct serial {};
    if (fd < 0 || ::ioctl(fd, TIOCGSERIAL, &serial) != 0 || (serial.flags & ASYNC_LOW_LATENCY))
        return;
    serial.flags |= ASYNC_LOW_LATENCY;
    m_lowLatencySet = ::ioctl(fd, TIOCSSERIAL, &serial) == 0;
#endif
}

void QtSerialPort::restoreLatency()
{
#ifdef Q_OS_LINUX
    const int fd = static_cast<int>(m_port.handle());
    serial_struct serial {};
    if (m_lowLatencySet && fd >= 0 && ::ioctl(fd, TIOCGSERIAL, &serial) == 0) {
        serial.flags &= ~ASYNC_LOW_LATENCY;
        ::ioctl(fd, TIOCSSERIAL, &serial);
    }
#endif
    m_lowLatencySet = false;
}

// QSerialPort says "permission" both for a port another program has (its
// lock file, or the device opened exclusively) and for a device the user may
// not open; only the second is a matter of rights, and the system tells them
// apart when asked for access to the device itself.
void QtSerialPort::noteOpenFailure(const QString &name)
{
    m_openFailureReason = m_port.errorString();
#ifdef Q_OS_UNIX
    const QString location = name.contains(u'/') ? name : QStringLiteral("/dev/") + name;
    const QByteArray path = QFile::encodeName(location);
    if (::access(path.constData(), F_OK) != 0 && errno == ENOENT) {
        m_openFailure = PortOpenFailure::Missing;
        m_openFailureReason = qt_error_string(ENOENT);
        return;
    }
    if (::access(path.constData(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM)) {
        m_openFailure = PortOpenFailure::Denied;
        m_openFailureReason = qt_error_string(errno);
        return;
    }
#else
    Q_UNUSED(name);
#endif
    switch (m_port.error()) {
    case QSerialPort::DeviceNotFoundError:
        m_openFailure = PortOpenFailure::Missing;
        break;
    case QSerialPort::PermissionError:
    case QSerialPort::OpenError:
        m_openFailure = PortOpenFailure::Busy;
        break;
    default:
        m_openFailure = PortOpenFailure::Other;
        break;
    }
}

void QtSerialPort::close()
{
    if (!m_port.isOpen())
        return;
    restoreLatency();
    m_port.close();
    linetrace::closed(m_port.portName());
}

bool QtSerialPort::isOpen() const
{
    return m_port.isOpen();
}

qint64 QtSerialPort::write(QByteArrayView bytes)
{
    if (!m_port.isOpen())
        return -1;
    const qint64 written = m_port.write(bytes.data(), bytes.size());
    if (written > 0)
        linetrace::sent(bytes.first(written));
    // Without an event loop the bytes would sit in QSerialPort's buffer.
    while (written > 0 && m_port.bytesToWrite() > 0)
        if (!m_port.waitForBytesWritten(kWriteTimeoutMs))
            return -1;
    return written;
}

void QtSerialPort::pull()
{
    if (m_port.isOpen())
        m_port.waitForReadyRead(0);
}

qint64 QtSerialPort::bytesAvailable()
{
    pull();
    return m_port.isOpen() ? m_port.bytesAvailable() : 0;
}

QByteArray QtSerialPort::read(qint64 maxSize)
{
    if (!m_port.isOpen())
        return {};
    if (m_port.bytesAvailable() < maxSize)
        pull();
    const QByteArray got = m_port.read(maxSize);
    linetrace::received(got);
    return got;
}

void QtSerialPort::clear()
{
    if (!m_port.isOpen())
        return;
    pull();
    if (!linetrace::file().isEmpty())
        linetrace::dropped(m_port.readAll());
    m_port.clear(QSerialPort::Input);
}

bool QtSerialPort::waitForInput(int ms)
{
    if (!m_port.isOpen()) {
        QThread::msleep(static_cast<unsigned long>(qMax(ms, 0)));
        return false;
    }
    if (bytesAvailable() > 0)
        return true;
    if (lost()) {
        QThread::msleep(static_cast<unsigned long>(qMax(ms, 0)));
        return false;
    }
    m_port.waitForReadyRead(qMax(ms, 0));
    return m_port.bytesAvailable() > 0;
}

bool QtSerialPort::lost()
{
    // Gone under an open port, or not there at all when opening.
    return m_port.error() == QSerialPort::ResourceError || m_port.error() == QSerialPort::DeviceNotFoundError;
}

bool PortPresent(const QString &name)
{
    if (name.startsWith(u'/'))
        return QFileInfo::exists(name);
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    return std::any_of(ports.cbegin(), ports.cend(),
                       [&name](const QSerialPortInfo &port) { return port.portName() == name || port.systemLocation() == name; });
}

void SteadyClock::sleep(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}
