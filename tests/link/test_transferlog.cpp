// SPDX-License-Identifier: GPL-3.0-or-later
// The service record: entries come back as they were written, whatever is
// in their texts, and a damaged line costs only itself.
#include "state/stbinfo.h"
#include "link/linetrace.h"
#include "link/transferlog.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestTransferLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip();
    void damagedLines();
    void lineTrace();
};

// Writes two entries and reads them back unchanged. The first entry's texts carry a quote, a
// newline, a tab, a non-ASCII letter and a comma. The second entry leaves its receiver, file, CRC,
// message and trace empty, so it also shows how format handles missing fields.
void TestTransferLog::roundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(u"transfer.log"_s);
    QCOMPARE(transferlog::read(log).entries.size(), 0); // none yet is no error

    STBInfo info;
    info.vendorName = u"quill\"mar"_s;
    info.chipName = u"731"_s;
    info.productModel = u"pel\norine"_s;
    info.softwareVersion = u"0.01a"_s;
    // The fields are positional: time, action, receiver, port, file, CRC, result, message and
    // trace. The trace is left empty here.
    const transferlog::Entry first{QDateTime(QDate(2026, 12, 13), QTime(10, 5, 7), Qt::UTC), u"send"_s,
                                   transferlog::receiverIdentity(info), u"/dev/ttyUSB0"_s, u"/tmp/Kanäle, neu.ssu"_s,
                                   u"23937F03"_s, u"failed"_s, u"Verify failed: bank 5 differs\tfrom the file"_s, {}};
    const transferlog::Entry second{first.time.addSecs(60), u"connect"_s, {}, u"COM3"_s, {}, {}, u"done"_s, {}, {}};
    QVERIFY(transferlog::append(log, first));
    QVERIFY(transferlog::append(log, second));

    const transferlog::Contents back = transferlog::read(log);
    QCOMPARE(back.damagedLines, 0);
    QCOMPARE(back.entries.size(), 2);
    const transferlog::Entry &e = back.entries.first();
    QCOMPARE(e.time, first.time);
    // receiverIdentity joins vendor, chip, model and version with " / ". The stored text keeps the
    // raw newline; only format replaces it.
    QCOMPARE(e.receiver, u"quill\"mar / 731 / pel\norine / 0.01a"_s);
    QCOMPARE(e.file, first.file);
    QCOMPARE(e.message, first.message);
    // format puts every field on one line, separated by two spaces. The time is shown in UTC with
    // a trailing Z, the result comes before the receiver, and the CRC follows the file in
    // parentheses. The newline and the tab each become '?'.
    QCOMPARE(transferlog::format(e),
             u"2026-12-13 10:05:07Z  send  failed  quill\"mar / 731 / pel?orine / 0.01a  /dev/ttyUSB0  "
             u"/tmp/Kanäle, neu.ssu (CRC 23937F03)  Verify failed: bank 5 differs?from the file"_s);
    // Empty fields are dropped entirely, with no doubled separators and nothing trailing after the
    // port.
    QCOMPARE(transferlog::format(back.entries.last()), u"2026-12-13 10:06:07Z  connect  done  COM3"_s);

    // A log that cannot be written says why.
    QString why;
    // Passing the directory itself as the log path makes the append fail, and the optional why
    // argument receives a reason.
    QVERIFY(!transferlog::append(dir.path(), first, &why));
    QVERIFY(!why.isEmpty());
}

// Damaged lines are counted and skipped, and the good entries around them still read back.
void TestTransferLog::damagedLines()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(u"transfer.log"_s);
    const transferlog::Entry entry{QDateTime::currentDateTimeUtc(), u"receive"_s, {}, u"p"_s, {}, {}, u"done"_s, {}, {}};
    QVERIFY(transferlog::append(log, entry));
    {
        QFile file(log);
        QVERIFY(file.open(QIODevice::Append));
        file.write("{\"time\":\"2026-12-13T10:0"); // a line cut short by a crash
        // The leading "\n" ends the cut-short line, so it cannot run into the next one.
        file.write("\nnot json\n\n{\"action\":\"send\"}\n");
    }
    // Appending still works after the damage, and this entry is read back as the second good one.
    QVERIFY(transferlog::append(log, entry));
    const transferlog::Contents back = transferlog::read(log);
    QCOMPARE(back.entries.size(), 2);
    // Three lines are damaged: the cut-short line, "not json", and the object holding only an
    // action. The blank line counts as neither an entry nor damage.
    QCOMPARE(back.damagedLines, 3);
}

// The line trace: each byte with its direction and a time, sixteen a
// line, greppable; the service record names the trace that ran.
void TestTransferLog::lineTrace()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString trace = dir.filePath(u"line.trace"_s);
    {
        QString why;
        // While the scope lives, linetrace::file() names the trace. When the scope ends, the trace
        // stops, which the check on file() after the block confirms.
        const linetrace::Scope scope(trace, &why);
        QVERIFY2(scope.ok(), qPrintable(why));
        QCOMPARE(linetrace::file(), trace);
        linetrace::opened(u"/dev/ttyUSB0"_s, u"115200,n,8,1"_s);
        linetrace::sent("Link\r");
        linetrace::received(QByteArray(3, '\x15'));
        linetrace::received(QByteArray(20, 'A'));
        linetrace::dropped(".");
        linetrace::closed(u"/dev/ttyUSB0"_s);
        const transferlog::Entry entry{QDateTime::currentDateTimeUtc(), u"connect"_s, {}, u"p"_s, {}, {}, u"done"_s, {}, {}};
        // An entry appended while the trace runs records the trace's absolute path.
        QVERIFY(transferlog::append(dir.filePath(u"transfer.log"_s), entry));
    }
    QCOMPARE(linetrace::file(), QString());
    linetrace::sent("after"); // no trace runs: nothing, nowhere

    const QStringList lines = QString::fromUtf8(testsupport::readFile(trace)).split(u'\n', Qt::SkipEmptyParts);
    // There are eight lines: the header, the open line, five byte lines and the close line. The 20
    // received 'A' bytes split into 16 and 4, and the dropped byte gets its own line.
    QCOMPARE(lines.size(), 8);
    QVERIFY(lines.at(0).startsWith(u"# dorvik line trace"_s));
    QVERIFY(lines.at(1).endsWith(u" # open /dev/ttyUSB0 115200,n,8,1"_s));
    // The groups are a time, the direction ('>' sent, '<' received, '<~' dropped), the hex bytes
    // each followed by a space, and then a text column between bars.
    const QRegularExpression byteLine(u"^ *(\\d+) (>|<|<~) +((?:[0-9A-F]{2} )+) *\\|(.*)\\|$"_s);
    const QList<std::pair<QString, QString>> expected{{u">"_s, u"4C 69 6E 6B 0D "_s}, {u"<"_s, u"15 15 15 "_s},
                                                      {u"<"_s, QString(u"41 "_s).repeated(16)},
                                                      {u"<"_s, QString(u"41 "_s).repeated(4)}, {u"<~"_s, u"2E "_s}};
    qint64 lastTime = 0;
    for (int i = 0; i < expected.size(); ++i) {
        const QRegularExpressionMatch m = byteLine.match(lines.at(2 + i));
        QVERIFY2(m.hasMatch(), qPrintable(lines.at(2 + i)));
        QCOMPARE(m.captured(2), expected.at(i).first);
        QCOMPARE(m.captured(3), expected.at(i).second);
        // The times must never decrease from one byte line to the next.
        QVERIFY(m.captured(1).toLongLong() >= lastTime);
        lastTime = m.captured(1).toLongLong();
    }
    // The text column shows printable bytes as themselves and the carriage return as '.'.
    QCOMPARE(QRegularExpression(u"\\|(.*)\\|$"_s).match(lines.at(2)).captured(1), u"Link."_s);
    QVERIFY(lines.at(7).endsWith(u" # close /dev/ttyUSB0"_s));

    const transferlog::Contents back = transferlog::read(dir.filePath(u"transfer.log"_s));
    QCOMPARE(back.entries.size(), 1);
    QCOMPARE(back.entries.first().trace, QFileInfo(trace).absoluteFilePath());
    QVERIFY(transferlog::format(back.entries.first()).endsWith(u"  trace "_s + QFileInfo(trace).absoluteFilePath()));

    // A trace that cannot be written says why, and none runs.
    QString why;
    // A directory path cannot be opened as a trace, so start fails with a reason and leaves no
    // trace running.
    QVERIFY(!linetrace::start(dir.path(), &why));
    QVERIFY(!why.isEmpty());
    QCOMPARE(linetrace::file(), QString());
}

QTEST_GUILESS_MAIN(TestTransferLog)
#include "test_transferlog.moc"
