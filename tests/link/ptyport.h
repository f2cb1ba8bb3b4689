// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A real serial line for the interoperability tests: a POSIX pseudo-terminal
// whose slave side is a standard XModem program's stdin and stdout.

#include "link/serialport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace transfertest {

// The master side of a pseudo-terminal whose slave is the peer program's
// stdin and stdout: a real serial line, as far as either end can tell.
class PtyPort final : public SerialPort {
public:
    PtyPort()
    {
        m_fd = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_fd < 0 || grantpt(m_fd) != 0 || unlockpt(m_fd) != 0)
            return;
        m_slave = QString::fromLocal8Bit(ptsname(m_fd));
        // Held open until the peer has the slave, so that the line does not
        // hang up before it starts.
        m_slaveFd = ::open(ptsname(m_fd), O_RDWR | O_NOCTTY);
        termios raw{};
        if (m_slaveFd >= 0 && tcgetattr(m_slaveFd, &raw) == 0) {
            cfmakeraw(&raw);
            tcsetattr(m_slaveFd, TCSANOW, &raw);
        }
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPort() override
    {
        releaseSlave();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    QString slaveName() const { return m_slave; }
    void releaseSlave()
    {
        if (m_slaveFd >= 0)
            ::close(m_slaveFd);
        m_slaveFd = -1;
    }

    bool open(const QString &, const SerialSettings &) override { return m_open = m_fd >= 0; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    // rx drops what reaches it in the instant after it sends ACK, which a
    // real line at any speed never delivers that soon; a short turnaround
    // before each write stands in for the line.
    qint64 write(QByteArrayView bytes) override
    {
        QThread::msleep(2);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
            if (n > 0) {
                done += n;
                continue;
            }
            if (n < 0 && errno != EAGAIN)
                break;
            pollfd p{m_fd, POLLOUT, 0};
            if (::poll(&p, 1, 5000) <= 0 || (p.revents & POLLHUP))
                break;
        }
        return done;
    }
    qint64 bytesAvailable() override
    {
        drain();
        return m_buffer.size();
    }
    QByteArray read(qint64 maxSize) override
    {
        drain();
        const QByteArray out = m_buffer.left(maxSize);
        m_buffer.remove(0, out.size());
        return out;
    }
    void clear() override
    {
        drain();
        m_buffer.clear();
    }
    // Once the peer has gone, a hang-up answers every wait at once: the
    // engine's silence count then runs out without the real seconds.
    bool waitForInput(int ms) override
    {
        if (bytesAvailable() > 0)
            return true;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, ms) > 0 && (p.revents & POLLIN))
            return bytesAvailable() > 0;
        return false;
    }

private:
    void drain()
    {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(m_fd, buffer, sizeof buffer)) > 0)
            m_buffer.append(buffer, n);
    }
    int m_fd = -1;
    int m_slaveFd = -1;
    bool m_open = false;
    QString m_slave;
    QByteArray m_buffer;
};

class SteadyClock final : public Clock {
public:
    SteadyClock() { m_timer.start(); }
    qint64 nowMs() override { return m_timer.elapsed(); }
    void sleep(int ms) override { QThread::msleep(static_cast<unsigned long>(ms)); }

private:
    QElapsedTimer m_timer;
};

// Starts an lrzsz program on the slave of the pty.
inline bool startPeer(QProcess &peer, PtyPort &pty, const QString &program, const QStringList &args,
                      const QString &folder)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;
    peer.setWorkingDirectory(folder);
    peer.setStandardInputFile(pty.slaveName());
    peer.setStandardOutputFile(pty.slaveName(), QIODevice::Append);
    peer.start(path, args);
    const bool started = peer.waitForStarted(5000);
    pty.releaseSlave();
    return started;
}

inline bool finished(QProcess &peer)
{
    return peer.state() == QProcess::NotRunning || peer.waitForFinished(10000);
}

inline void stopPeer(QProcess &peer)
{
    if (peer.state() != QProcess::NotRunning) {
        peer.kill();
        peer.waitForFinished(5000);
    }
}

} // namespace transfertest
