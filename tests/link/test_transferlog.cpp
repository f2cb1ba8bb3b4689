// SPDX-License-Identifier: GPL-3.0-or-later
// The service record: entries come back as they were written, whatever is
// in their texts, and a damaged line costs only itself.
#include "state/stbinfo.h"
#include "link/transferlog.h"
#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestTransferLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip();
    void damagedLines();
};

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
    const transferlog::Entry first{QDateTime(QDate(2026, 12, 13), QTime(10, 5, 7), Qt::UTC), u"send"_s,
                                   transferlog::receiverIdentity(info), u"/dev/ttyUSB0"_s, u"/tmp/Kanäle, neu.ssu"_s,
                                   u"23937F03"_s, u"failed"_s, u"Verify failed: bank 5 differs\tfrom the file"_s};
    const transferlog::Entry second{first.time.addSecs(60), u"connect"_s, {}, u"COM3"_s, {}, {}, u"done"_s, {}};
    QVERIFY(transferlog::append(log, first));
    QVERIFY(transferlog::append(log, second));

    const transferlog::Contents back = transferlog::read(log);
    QCOMPARE(back.damagedLines, 0);
    QCOMPARE(back.entries.size(), 2);
    const transferlog::Entry &e = back.entries.first();
    QCOMPARE(e.time, first.time);
    QCOMPARE(e.receiver, u"quill\"mar / 731 / pel\norine / 0.01a"_s);
    QCOMPARE(e.file, first.file);
    QCOMPARE(e.message, first.message);
    QCOMPARE(transferlog::format(e),
             u"2026-12-13 10:05:07Z  send  failed  quill\"mar / 731 / pel?orine / 0.01a  /dev/ttyUSB0  "
             u"/tmp/Kanäle, neu.ssu (CRC 23937F03)  Verify failed: bank 5 differs?from the file"_s);
    QCOMPARE(transferlog::format(back.entries.last()), u"2026-12-13 10:06:07Z  connect  done  COM3"_s);

    // A log that cannot be written says why.
    QString why;
    QVERIFY(!transferlog::append(dir.path(), first, &why));
    QVERIFY(!why.isEmpty());
}

void TestTransferLog::damagedLines()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(u"transfer.log"_s);
    const transferlog::Entry entry{QDateTime::currentDateTimeUtc(), u"receive"_s, {}, u"p"_s, {}, {}, u"done"_s, {}};
    QVERIFY(transferlog::append(log, entry));
    {
        QFile file(log);
        QVERIFY(file.open(QIODevice::Append));
        file.write("{\"time\":\"2026-12-13T10:0"); // a line cut short by a crash
        file.write("\nnot json\n\n{\"action\":\"send\"}\n");
    }
    QVERIFY(transferlog::append(log, entry));
    const transferlog::Contents back = transferlog::read(log);
    QCOMPARE(back.entries.size(), 2);
    QCOMPARE(back.damagedLines, 3);
}

QTEST_GUILESS_MAIN(TestTransferLog)
#include "test_transferlog.moc"
