// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs the real dorvik program under its test driver (DORVIK_TEST_DRIVER:
// commands on standard input, "done COMMAND" on standard output), kills it
// with SIGKILL and starts it again, in a program folder of its own.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include <signal.h>
#include <unistd.h>

namespace killrig {

// One running dorvik.
class Session {
public:
    // recover: the answer to the recovery question (Recover, Discard, Later).
    Session(const QString &program, const QString &recover)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DORVIK_TEST_DRIVER"), QStringLiteral("1"));
        env.insert(QStringLiteral("DORVIK_TEST_RECOVER"), recover);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(program, {});
        m_started = m_process.waitForStarted(10000) && waitFor(QStringLiteral("ready"));
    }
    ~Session()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    bool started() const { return m_started; }

    void send(const QString &command) { m_process.write((command + u'\n').toUtf8()); m_process.waitForBytesWritten(1000); }
    // Sends a command and waits for its "done".
    bool run(const QString &command)
    {
        send(command);
        return waitFor(QStringLiteral("done ") + command.section(u' ', 0, 0));
    }
    // The store's rows, as "dorvik dump" prints them; nothing when the
    // program did not answer.
    std::optional<QStringList> dump()
    {
        const qsizetype from = m_lines.size();
        if (!run(QStringLiteral("dump")))
            return std::nullopt;
        QStringList rows;
        for (qsizetype i = from; i < m_lines.size(); ++i)
            if (m_lines[i].startsWith(QStringLiteral("row: ")))
                rows << m_lines[i].mid(5);
        return rows;
    }
    void killNow()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(10000);
    }
    void quit()
    {
        run(QStringLiteral("quit"));
        m_process.closeWriteChannel();
        m_process.waitForFinished(20000);
    }
    // Every line printed so far.
    const QStringList &lines() const { return m_lines; }
    bool said(const QString &start) const
    {
        for (const QString &line : m_lines)
            if (line.startsWith(start))
                return true;
        return false;
    }

private:
    bool waitFor(const QString &line)
    {
        QElapsedTimer timer;
        timer.start();
        qsizetype looked = 0;
        while (timer.elapsed() < 60000) {
            for (; looked < m_lines.size(); ++looked)
                if (m_lines[looked] == line) {
                    m_lines[looked] += QStringLiteral(" (seen)");
                    return true;
                }
            if (!m_process.waitForReadyRead(1000) && m_process.state() == QProcess::NotRunning)
                return false;
            m_pending += m_process.readAllStandardOutput();
            qsizetype end;
            while ((end = m_pending.indexOf('\n')) >= 0) {
                m_lines << QString::fromUtf8(m_pending.left(end));
                m_pending.remove(0, end + 1);
            }
        }
        return false;
    }

    QProcess m_process;
    QByteArray m_pending;
    QStringList m_lines;
    bool m_started = false;
};

// A program folder with dorvik in it (a hard link, or a copy), so that its
// Temp folder is the test's own.
class ProgramFolder {
public:
    explicit ProgramFolder(const QString &executable, const QString &under = {})
        : m_dir(under.isEmpty() ? QDir::tempPath() + QStringLiteral("/killrig-XXXXXX")
                                : under + QStringLiteral("/killrig-XXXXXX"))
    {
        m_program = m_dir.filePath(QStringLiteral("dorvik"));
        if (::link(QFile::encodeName(executable).constData(), QFile::encodeName(m_program).constData()) != 0)
            QFile::copy(executable, m_program);
    }
    bool ready() const { return QFile::exists(m_program); }
    const QString &program() const { return m_program; }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // "dorvik dump FILE": the rows, or nothing when the file cannot be
    // loaded.
    std::optional<QStringList> dumpFile(const QString &file) const
    {
        QProcess dump;
        dump.setStandardErrorFile(QProcess::nullDevice());
        dump.start(m_program, {QStringLiteral("dump"), file});
        if (!dump.waitForFinished(60000) || dump.exitCode() != 0)
            return std::nullopt;
        QStringList rows = QString::fromUtf8(dump.readAllStandardOutput()).split(u'\n');
        if (!rows.isEmpty() && rows.last().isEmpty())
            rows.removeLast();
        return rows;
    }

private:
    QTemporaryDir m_dir;
    QString m_program;
};

} // namespace killrig
