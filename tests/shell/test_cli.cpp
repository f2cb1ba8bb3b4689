#include "shell/cli.h"
#include "ssu/ssuheader.h"
#include "testsupport.h"

#include <QProcess>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// A file Dorvik accepts: header, whole 64 KB banks, the length field equal to
// the real length and the right CRC.
QByteArray ssuFile(int type, int banks = 1)
{
    QByteArray file(ssu::kHeaderSize, '\0');
    file.replace(0, 8, "quillmar");
    file.replace(16, 3, "731");
    file.replace(24, 8, "pelorine");
    file.replace(40, 5, "0.01a");
    file[ssu::field::kFileType] = static_cast<char>(type);
    file[ssu::field::kStartBank] = 43;
    file[ssu::field::kDbVersion] = 1;
    file += testsupport::patternBytes(banks * ssu::kBankSize);
    file += QByteArray(ssu::kCrcSize, '\0');
    ssu::writeBigEndian32(reinterpret_cast<std::uint8_t *>(file.data()) + ssu::field::kFileLength,
                          static_cast<std::uint32_t>(file.size()));
    ssu::writeCrc(file);
    return file;
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void commands_data();
    void commands();

private:
    std::unique_ptr<TempAppPaths> m_dir;
};

void TestCli::initTestCase()
{
    m_dir = std::make_unique<TempAppPaths>();
    testsupport::writeFile(m_dir->folder() + u"db.ssu"_s, ssuFile(ssu::Database));
    testsupport::writeFile(m_dir->folder() + u"default.ssu"_s, ssuFile(ssu::DefaultDatabase, 2));
    QByteArray badCrc = ssuFile(ssu::Database);
    badCrc[100] = static_cast<char>(badCrc[100] ^ 1);
    testsupport::writeFile(m_dir->folder() + u"badcrc.ssu"_s, badCrc);
}

void TestCli::commands_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("errStart");

    const QString dir = m_dir->folder();
    const QByteArray header = "Vender Name: quillmar\nChip Name: 731\nProduct Model: pelorine\n"
                              "Software Version: 0.01a\n"_ba;
    QTest::newRow("info: database")
        << QStringList{u"info"_s, dir + u"db.ssu"_s} << 0
        << header + "File Type: 13 Database\nStart Bank: 43\nFile Data Offset: 0x0\nDB Version: 1\n"_ba
        << QByteArray();
    QTest::newRow("info: no DB version for other types")
        << QStringList{u"info"_s, dir + u"default.ssu"_s} << 0
        << header + "File Type: 8 Default Database\nStart Bank: 43\nFile Data Offset: 0x0\n"_ba << QByteArray();
    QTest::newRow("info: unreadable") << QStringList{u"info"_s, dir + u"none.ssu"_s} << 1 << QByteArray()
                                      << "Open file " + (dir + u"none.ssu"_s).toLocal8Bit() + " info failed!\n";
    QTest::newRow("check: valid") << QStringList{u"check"_s, dir + u"db.ssu"_s} << 0
                                  << (dir + u"db.ssu"_s).toLocal8Bit() + ": valid SSU file, Database\n"
                                  << QByteArray();
    // The reason is CheckSSUFile's own; only that one is given matters here.
    QTest::newRow("check: refused") << QStringList{u"check"_s, dir + u"badcrc.ssu"_s} << 1 << QByteArray()
                                    << QByteArray();
    const QByteArray usage = dorvikcli::usageText().toLocal8Bit();
    QTest::newRow("help") << QStringList{u"--help"_s} << 0 << usage << QByteArray();
    QTest::newRow("help wins") << QStringList{u"info"_s, u"-h"_s} << 0 << usage << QByteArray();
    QTest::newRow("unknown command") << QStringList{u"list"_s, dir + u"db.ssu"_s} << 2 << QByteArray()
                                     << "dorvik: unknown command list\nUsage: dorvik"_ba;
    QTest::newRow("--csv without dump") << QStringList{u"info"_s, u"--csv"_s, dir + u"db.ssu"_s} << 2 << QByteArray()
                                        << "dorvik: --csv goes with dump\n"_ba;
    QTest::newRow("unknown option") << QStringList{u"info"_s, u"-x"_s, dir + u"db.ssu"_s} << 2 << QByteArray()
                                    << "dorvik: unknown option -x\n"_ba;
    QTest::newRow("no FILE") << QStringList{u"check"_s} << 2 << QByteArray() << "dorvik: no FILE given\n"_ba;
    QTest::newRow("two FILEs") << QStringList{u"info"_s, dir + u"db.ssu"_s, dir + u"default.ssu"_s} << 2
                               << QByteArray() << "dorvik: one FILE at a time\n"_ba;
}

void TestCli::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, errStart);

    // The real program, where there is no display.
    QProcess dorvik;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.remove(u"QT_QPA_PLATFORM"_s);
    dorvik.setProcessEnvironment(env);
    dorvik.start(QStringLiteral(DORVIK_EXECUTABLE), arguments);
    QVERIFY(dorvik.waitForFinished());
    QCOMPARE(dorvik.exitStatus(), QProcess::NormalExit);
    QCOMPARE(dorvik.exitCode(), exitCode);

    const QByteArray stdOut = dorvik.readAllStandardOutput();
    const QByteArray stdErr = dorvik.readAllStandardError();
    QCOMPARE(stdOut, out);
    // Every refusal says why on standard error, and only refusals do.
    QCOMPARE(stdErr.isEmpty(), exitCode == 0);
    QVERIFY2(stdErr.startsWith(errStart), stdErr.constData());
}

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
