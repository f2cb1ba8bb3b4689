// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/serialsettings.h"
#include "testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The argument order follows the CommSettings fields: port number, settings string, handshaking,
// device.
CommSettings settingsOf(int port, const QString &settings, int handshaking, const QString &device)
{
    return CommSettings{port, settings, handshaking, device};
}

// An old time stamp, so that a rewrite within the same second still shows.
QDateTime ageFile(const QString &path)
{
    // A fixed time long in the past, so any rewrite moves the modification time away from it, even
    // within the same second.
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6));
    QFile file(path);
    // The file is opened read-write because setting its time needs an open handle; qFatal ends the
    // whole run because a helper returning a value cannot use QVERIFY.
    if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(old, QFileDevice::FileModificationTime))
        qFatal("cannot age %s", qPrintable(path));
    return old;
}

} // namespace

class TestSerialSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void read_data();
    void read();
    void write_data();
    void write();
    void writeLeavesUnchangedFileAlone();
    void writeRefusesUnreadableFile();
    void commPortName_data();
    void commPortName();
};

void TestSerialSettings::read_data()
{
    // A null array stands for no file at all; an empty but non-null one would write an empty file.
    QTest::addColumn<QByteArray>("file"); // null: no file
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("handshaking");
    QTest::addColumn<QString>("device");

    // Missing keys give port 1, "115200,n,8,1", handshaking 0 and no device.
    QTest::newRow("no file") << QByteArray() << 1 << u"115200,n,8,1"_s << 0 << QString();
    QTest::newRow("no section") << "[Favorite]\r\nFAV_1=News\r\n"_ba << 1 << u"115200,n,8,1"_s << 0 << QString();
    // The section and key names match regardless of case, and blanks around names and values are
    // dropped.
    QTest::newRow("names in any case, blanks trimmed")
        << "[rs232]\r\n commport = 3 \r\nSETTINGS =  57600,e,8,1  \r\nHandshaking=2\r\n device = /dev/ttyUSB0 \r\n"_ba
        << 3 << u"57600,e,8,1"_s << 2 << u"/dev/ttyUSB0"_s;
    QTest::newRow("settings kept as written") << "[RS232]\nSettings=9600,N,7,2\n"_ba << 1 << u"9600,N,7,2"_s << 0
                                              << QString();
    // A blank Settings value gives the default rather than an empty string.
    QTest::newRow("blank settings give the default")
        << "[RS232]\r\nCommPort=2\r\nSettings=\r\n"_ba << 2 << u"115200,n,8,1"_s << 0 << QString();
    QTest::newRow("empty device means the COM port")
        << "[RS232]\r\nCommPort=7\r\nDevice=\r\nHandshaking=3\r\n"_ba << 7 << u"115200,n,8,1"_s << 3 << QString();
}

void TestSerialSettings::read()
{
    QFETCH(QByteArray, file);
    TempAppPaths app;
    const QString path = app.paths().settingsFile();
    if (!file.isNull())
        testsupport::writeFile(path, file);
    // Whatever a key does not give must not survive from before.
    CommSettings comm = settingsOf(9, u"300,o,5,2"_s, 1, u"/dev/old"_s);

    ReadCommSettings(path, comm);

    QTEST(comm.nCommPort, "port");
    QTEST(comm.strCommSettings, "settings");
    QTEST(comm.nHandshaking, "handshaking");
    QTEST(comm.strCommDevice, "device");
}

void TestSerialSettings::write_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("handshaking");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QByteArray>("after");

    // A new file is written with CRLF line ends and no Device line when the device is empty.
    QTest::newRow("new file") << QByteArray() << 3 << u"57600,e,8,1"_s << 2 << QString()
                              << "[RS232]\r\nCommPort=3\r\nSettings=57600,e,8,1\r\nHandshaking=2\r\n"_ba;
    QTest::newRow("new file with a device")
        << QByteArray() << 1 << u"115200,n,8,1"_s << 0 << u"/dev/ttyUSB0"_s
        << "[RS232]\r\nCommPort=1\r\nSettings=115200,n,8,1\r\nHandshaking=0\r\nDevice=/dev/ttyUSB0\r\n"_ba;
    // Keys are rewritten in place without their blanks, the missing Handshaking key goes after the
    // last key of the section and before the comment, and the file's LF line ends are kept.
    QTest::newRow("other sections, comments and line ends kept")
        << "[Favorite]\nFAV_1=News\n\n[RS232]\nCommPort = 1\nSettings=115200,n,8,1\n; ours\n\n[Other]\nA=1"_ba << 4
        << u"9600,s,7,2"_s << 1 << QString()
        << "[Favorite]\nFAV_1=News\n\n[RS232]\nCommPort=4\nSettings=9600,s,7,2\nHandshaking=1\n; ours\n\n[Other]\nA=1"_ba;
    // An existing Device line is emptied rather than removed, while new keys follow it.
    QTest::newRow("device emptied when a COM port is chosen")
        << "[RS232]\r\nCommPort=1\r\nDevice=/dev/ttyUSB0\r\n"_ba << 2 << u"115200,n,8,1"_s << 0 << QString()
        << "[RS232]\r\nCommPort=2\r\nDevice=\r\nSettings=115200,n,8,1\r\nHandshaking=0\r\n"_ba;
}

void TestSerialSettings::write()
{
    QFETCH(QByteArray, before);
    QFETCH(int, port);
    QFETCH(QString, settings);
    QFETCH(int, handshaking);
    QFETCH(QString, device);
    TempAppPaths app;
    const QString path = app.paths().settingsFile();
    if (!before.isNull())
        testsupport::writeFile(path, before);
    // After the byte-exact compare, reading the file back must give every value that was written.
    QVERIFY(WriteCommSettings(settingsOf(port, settings, handshaking, device), path));
    QTEST(testsupport::readFile(path), "after");

    CommSettings comm = settingsOf(9, u"300,o,5,2"_s, 3, u"/dev/old"_s);
    ReadCommSettings(path, comm);
    QCOMPARE(comm.nCommPort, port);
    QCOMPARE(comm.strCommSettings, settings);
    QCOMPARE(comm.nHandshaking, handshaking);
    QCOMPARE(comm.strCommDevice, device);
}

void TestSerialSettings::writeLeavesUnchangedFileAlone()
{
    TempAppPaths app;
    const QString path = app.paths().settingsFile();
    // "Settings = 9600,n,8,1" with blanks counts as equal to the value written, so nothing needs
    // to change.
    const QByteArray bytes = "[RS232]\r\nCommPort=2\r\nSettings = 9600,n,8,1\r\nHandshaking=0\r\n"_ba;
    testsupport::writeFile(path, bytes);
    const QDateTime stamp = ageFile(path);
    QVERIFY(WriteCommSettings(settingsOf(2, u"9600,n,8,1"_s, 0, QString()), path));
    QCOMPARE(testsupport::readFile(path), bytes);
    // The unchanged time stamp proves the file was not written at all, not merely written with the
    // same bytes.
    QCOMPARE(QFileInfo(path).lastModified(), stamp);
}

void TestSerialSettings::writeRefusesUnreadableFile()
{
    // A folder in the file's place cannot be read nor replaced.
    TempAppPaths app;
    const QString path = app.paths().settingsFile();
    // A folder at the settings path makes the write fail and leaves the folder where it is.
    QVERIFY(QDir().mkdir(path));
    QVERIFY(!WriteCommSettings(settingsOf(2, u"9600,n,8,1"_s, 0, QString()), path));
    QVERIFY(QFileInfo(path).isDir());
}

void TestSerialSettings::commPortName_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("name");

#ifdef Q_OS_WIN
    // On Windows the number is used as it stands.
    QTest::newRow("COM1") << 1 << QString() << u"COM1"_s;
    QTest::newRow("COM12") << 12 << QString() << u"COM12"_s;
#else
    // Elsewhere port n maps to /dev/ttyS(n-1): 1 gives ttyS0, 12 gives ttyS11.
    QTest::newRow("COM1 is the first standard port") << 1 << QString() << u"/dev/ttyS0"_s;
    QTest::newRow("COM12") << 12 << QString() << u"/dev/ttyS11"_s;
#endif
    // Port 0 has no name on any platform.
    QTest::newRow("no port 0") << 0 << QString() << QString();
    // A device string overrides the port number.
    QTest::newRow("device wins over the number") << 3 << u"/dev/pts/3"_s << u"/dev/pts/3"_s;
}

void TestSerialSettings::commPortName()
{
    QFETCH(int, port);
    QFETCH(QString, device);
    QTEST(CommPortName(settingsOf(port, u"115200,n,8,1"_s, 0, device)), "name");
}

// These tests need no GUI, so a plain core application is enough.
QTEST_GUILESS_MAIN(TestSerialSettings)
#include "test_serialsettings.moc"
