// SPDX-License-Identifier: GPL-3.0-or-later
// dorvik lint as a script sees it: exit codes, the list, CSV, and --fix
// writing the file through the usual save.

#include "document/checkfile.h"
#include "document/databasedocument.h"
#include "lamedb.h"
#include "scriptedprompt.h"
#include "syntheticdb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// exitCode stays -1 when the program did not finish in time or did not exit normally, so any
// comparison with 0, 1 or 2 fails; out and err stay empty then.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Puts "lint" before the given arguments and waits up to 60 seconds; the offscreen platform lets
// the program start with no display.
Run lint(const QStringList &arguments, const QString &folder)
{
    QProcess dorvik;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // The settings and scratch files of the run stay in the test's folder.
    env.insert(u"XDG_DATA_HOME"_s, folder);
    dorvik.setProcessEnvironment(env);
    dorvik.start(QStringLiteral(DORVIK_EXECUTABLE), QStringList{u"lint"_s} + arguments);
    Run run;
    // On a timeout or a crash the returned Run keeps its defaults, -1 and two empty strings.
    if (!dorvik.waitForFinished(60000) || dorvik.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = dorvik.exitCode();
    run.out = QString::fromUtf8(dorvik.readAllStandardOutput());
    run.err = QString::fromUtf8(dorvik.readAllStandardError());
    return run;
}

// The virtual receiver on a pseudo-terminal of its own; device() is ""
// when it did not start. Ended with the test.
class Simulator {
public:
    // The first line the receiver prints is taken as its device path; if it does not start or
    // prints nothing within 5 seconds, device() stays empty and the caller's check fails.
    Simulator()
    {
        m_process.start(QStringLiteral(STBSIM_PROGRAM), QStringList{});
        if (m_process.waitForStarted() && m_process.waitForReadyRead(5000))
            m_device = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }
    // A process that never started or has already ended needs no stopping; otherwise it is asked
    // to terminate and given 5 seconds.
    ~Simulator()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    // Copying is deleted because each object owns one running child process.
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;
    QString device() const { return m_device; }

private:
    QProcess m_process;
    QString m_device;
};

// Like lint() but passes the arguments as given, with no "lint" in front, and waits up to 120
// seconds, for commands such as send that talk to the receiver.
Run dorvikRun(const QStringList &arguments, const QString &folder)
{
    QProcess dorvik;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"XDG_DATA_HOME"_s, folder);
    dorvik.setProcessEnvironment(env);
    dorvik.start(QStringLiteral(DORVIK_EXECUTABLE), arguments);
    Run run;
    if (!dorvik.waitForFinished(120000) || dorvik.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = dorvik.exitCode();
    run.out = QString::fromUtf8(dorvik.readAllStandardOutput());
    run.err = QString::fromUtf8(dorvik.readAllStandardError());
    return run;
}

} // namespace

#ifndef STBSIM_PROGRAM
// With no program given, the name is empty and sendRefusesErrors skips itself.
#define STBSIM_PROGRAM ""
#endif

class TestLint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void exitCodes_data();
    void exitCodes();
    void fixWritesTheFile();
    void sendRefusesErrors_data();
    void sendRefusesErrors();

private:
    // A database file with the changes made to it through the store.
    QString withChanges(const QString &name, const QStringList &changes);

    // Holds every database made by the test case and also serves as XDG_DATA_HOME for each run.
    QTemporaryDir m_dir;
    // Written once in initTestCase; withChanges copies it, and lint is expected to find no
    // problems in it.
    QString m_clean;
};

void TestLint::initTestCase()
{
    m_clean = m_dir.filePath(u"clean.ssu"_s);
    QVERIFY(testsupport::writeRecordsDatabase(m_clean, testsupport::syntheticRecords(2, 4, 8), 2, 1));
}

// Copies the clean file, opens the copy through CheckFile, runs each statement on its store and
// saves over the copy. Any failed step gives an empty path, which each caller's QVERIFY catches. A
// true result from exec also ends it empty.
QString TestLint::withChanges(const QString &name, const QStringList &changes)
{
    const QString path = m_dir.filePath(name);
    // QFile::copy does not overwrite an existing file, so each name can be used only once per run.
    if (!QFile::copy(m_clean, path))
        return {};
    ScriptedPrompt prompt;
    std::optional<document::CheckedFile> checked = document::CheckFile(prompt, path, nullptr);
    if (!checked)
        return {};
    for (const QString &sql : changes)
        if (checked->store->exec(sql))
            return {};
    // The records file is written beside the database under the same name plus ".bin".
    const QString records = m_dir.filePath(name + u".bin"_s);
    if (document::Save(prompt, checked->file, *checked->store, path, records, false) != document::Failure::None)
        return {};
    return path;
}

void TestLint::exitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("firstLine");

    // Moves every TV channel above 2 up by one, so the channel named Channel 3 becomes TV 4 and
    // the list jumps from 2 to 4.
    const QString gap = withChanges(u"gap.ssu"_s, {u"UPDATE SatService SET ChannelNo=ChannelNo+1 WHERE ChannelNo>2 "
                                                   u"AND ServiceType=0"_s});
    QVERIFY(!gap.isEmpty());
    // Exit 0 means no problems, 1 means problems found or a file that cannot be read, and 2 means
    // a usage error.
    QTest::newRow("clean") << QStringList{m_clean} << 0 << m_clean + u": no problems found"_s;
    // In CSV the first line is the header whatever the result, and --csv may come before or after
    // the file.
    QTest::newRow("clean, CSV") << QStringList{m_clean, u"--csv"_s} << 0 << u"severity,kind,where,problem,fix"_s;
    QTest::newRow("a gap") << QStringList{gap} << 1
                           << u"warning: TV 4 Channel 3 (0.0E Sat 1 / TP 2 (10737 MHz H)): The TV list jumps from "
                              u"2 to 4 [fix: Renumber the channels 1 to n]"_s;
    QTest::newRow("a gap, CSV") << QStringList{u"--csv"_s, gap} << 1 << u"severity,kind,where,problem,fix"_s;
    // Usage errors print nothing on standard output, so the first line compared is empty.
    QTest::newRow("no file") << QStringList{} << 2 << QString();
    QTest::newRow("two files") << QStringList{m_clean, gap} << 2 << QString();
    QTest::newRow("unknown option") << QStringList{m_clean, u"--port"_s, u"x"_s} << 2 << QString();
    QTest::newRow("missing file") << QStringList{m_dir.filePath(u"none.ssu"_s)} << 1 << QString();
    // The program's own executable stands in as a file that is not a database.
    QTest::newRow("not a database") << QStringList{QStringLiteral(DORVIK_EXECUTABLE)} << 1 << QString();
}

void TestLint::exitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, firstLine);

    const Run run = lint(arguments, m_dir.path());
    QCOMPARE(run.exitCode, exitCode);
    // section() takes the text up to the first newline; an empty output yields an empty string.
    QCOMPARE(run.out.section(u'\n', 0, 0), firstLine);
    // Only usage errors are required to print the "dorvik: " prefix on standard error.
    if (exitCode == 2)
        QVERIFY(run.err.startsWith(u"dorvik: "_s));
}

void TestLint::fixWritesTheFile()
{
    // A radio list that starts at 6 (a favourite entry of no channel would
    // not survive the save that makes the file).
    const QString file = withChanges(u"fix.ssu"_s, {u"UPDATE SatService SET ChannelNo=ChannelNo+5 WHERE ServiceType=1"_s});
    QVERIFY(!file.isEmpty());
    // The bytes before the fix, compared later with the .bak file that --fix leaves.
    const QByteArray before = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    const Run fixed = lint({file, u"--fix"_s}, m_dir.path());
    QCOMPARE(fixed.exitCode, 0);
    const QStringList lines = fixed.out.split(u'\n', Qt::SkipEmptyParts);
    // On a wrong line count both streams are printed, so the failure shows what lint said.
    QVERIFY2(lines.size() == 3, qPrintable(fixed.out + fixed.err));
    QCOMPARE(lines[0], u"fixed: Channels renumbered 1 to n in each list (1 gap(s) or repeat(s))"_s);
    QCOMPARE(lines[1], file + u" saved."_s);
    QCOMPARE(lines[2], file + u": no problems found"_s);
    // The old file kept beside it, the new one clean for the next run.
    QFile backup(file + u".bak"_s);
    QVERIFY(backup.open(QIODevice::ReadOnly));
    QCOMPARE(backup.readAll(), before);
    // A second run without --fix confirms that the saved file now passes.
    QCOMPARE(lint({file}, m_dir.path()).exitCode, 0);

    // A copy with PIDs of its own is not the command line's to remove:
    // nothing written, the problem still listed.
    const QString copy = withChanges(
        u"copy.ssu"_s, {u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName,ServiceID,"
                        u"pmtPID,pcrPID,vidPID,audPID,ttxPID) SELECT Longitude,TransportNo,0,8,ServiceName,ServiceID,"
                        u"pmtPID,pcrPID,vidPID+1,audPID,ttxPID FROM SatService WHERE ServiceType=0 AND ChannelNo=1"_s});
    // The inserted row copies TV channel 1 as TV 8 with a different video PID. Its fix asks first,
    // so a script run with --fix leaves it in place.
    QVERIFY(!copy.isEmpty());
    const Run left = lint({copy, u"--fix"_s}, m_dir.path());
    QCOMPARE(left.exitCode, 1);
    QVERIFY(left.out.startsWith(u"warning: TV 8 "_s));
    QVERIFY(left.out.contains(u"[fix: Remove the channel (asks first)]"_s));
    // No backup means nothing was saved.
    QVERIFY(!QFile::exists(copy + u".bak"_s));
}

void TestLint::sendRefusesErrors_data()
{
    QTest::addColumn<bool>("broken");
    QTest::addColumn<bool>("force");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");

    // broken adds one transponder error; force adds --force; says is the text expected on standard
    // error, and empty means no check summary at all.
    QTest::newRow("no errors") << false << false << 0 << QString();
    QTest::newRow("errors") << true << false << 1
                            << u"The check of the database found 1 error(s): not sent (dorvik lint lists them all; "
                               u"--force sends anyway)."_s;
    QTest::newRow("errors, --force") << true << true << 0
                                     << u"The check of the database found 1 error(s): sent anyway (--force)."_s;
}

// send checks a database against the receiver it is linked to, after the
// download rule and before the receiver is asked.
void TestLint::sendRefusesErrors()
{
    // Without the receiver program there is no device to send to, so the rows are skipped instead
    // of failed.
    if (QStringLiteral(STBSIM_PROGRAM).isEmpty())
        QSKIP("the virtual receiver program needs a POSIX pseudo-terminal, which is not here");
    QFETCH(bool, broken);
    QFETCH(bool, force);
    QFETCH(int, exitCode);
    QFETCH(QString, says);

    // The file is named from the row tag, so "errors, --force" gives "errors,_--force.ssu". Each
    // row then gets its own copy, because QFile::copy will not overwrite.
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_') + u".ssu"_s;
    // A symbol rate of 500 on transponder 1 at 0.0E is the single error the messages count.
    const QString file = broken ? withChanges(name, {u"UPDATE SatTransponder SET SymbolRate=500 WHERE "
                                                     u"TransportNo=1 AND Longitude=0"_s})
                                : withChanges(name, {});
    QVERIFY(!file.isEmpty());
    Simulator simulator;
    QVERIFY(!simulator.device().isEmpty());
    QStringList arguments{u"send"_s, file, u"--port"_s, simulator.device()};
    if (force)
        arguments << u"--force"_s;
    const Run run = dorvikRun(arguments, m_dir.path());
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
    if (!says.isEmpty()) {
        // The listed error names the transponder and the bad symbol rate, along with the summary.
        QVERIFY2(run.err.contains(u"error: 0.0E Sat 1 / TP 1 ("_s) && run.err.contains(u"The symbol rate 500 kS/s"_s),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains(says), qPrintable(run.err));
    } else {
        // With no errors found, send prints no summary of the check.
        QVERIFY2(!run.err.contains(u"check of the database"_s), qPrintable(run.err));
    }
}

// Runs the test without a GUI application object.
QTEST_GUILESS_MAIN(TestLint)
#include "test_lint.moc"
