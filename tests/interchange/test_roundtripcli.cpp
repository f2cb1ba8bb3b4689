// SPDX-License-Identifier: GPL-3.0-or-later
#include "lamedb.h"
#include "testdata.h"
#include "testsupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// export-enigma2, import-services with bouquets, and diff, as scripts run
// the program.
class TestRoundTripCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void exportImportAndDiff();
    void diffExitCodes_data();
    void diffExitCodes();

private:
    int run(const QStringList &arguments, QByteArray *out = nullptr);
    QTemporaryDir m_dir;
};

int TestRoundTripCli::run(const QStringList &arguments, QByteArray *out)
{
    QProcess dorvik;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    dorvik.setProcessEnvironment(env);
    dorvik.start(QStringLiteral(DORVIK_EXECUTABLE), arguments);
    if (!dorvik.waitForFinished(60000) || dorvik.exitStatus() != QProcess::NormalExit)
        return -1;
    if (out)
        *out = dorvik.readAllStandardOutput();
    return dorvik.exitCode();
}

void TestRoundTripCli::exportImportAndDiff()
{
    const QString source = m_dir.filePath(u"source.ssu"_s);
    const QString copy = m_dir.filePath(u"copy.ssu"_s);
    const QString empty = m_dir.filePath(u"empty.ssu"_s);
    QVERIFY(testsupport::writeLamedbDatabase(source));
    QCOMPARE(run({u"new"_s, u"database"_s, empty, u"--vendor"_s, u"quillmar"_s, u"--chip"_s, u"731"_s, u"--model"_s,
                  u"pelorine"_s, u"--version"_s, u"0.01a"_s, u"--banks"_s, u"8"_s}),
             0);
    QVERIFY(QFile::copy(empty, copy));

    QByteArray out;
    QCOMPARE(run({u"export-enigma2"_s, source, u"-o"_s, m_dir.filePath(u"receiver"_s)}, &out), 0);
    QVERIFY2(out.startsWith("Wrote 3 satellite(s)"), out.constData());
    QCOMPARE(run({u"import-services"_s, copy, m_dir.filePath(u"receiver/lamedb"_s)}, &out), 0);
    QVERIFY2(out.contains("numbered in the order of the bouquet"), out.constData());

    // Back in, the channels are those of the source; what the files do not
    // carry (the LNB settings, the receiver's own satellite names) differs.
    QCOMPARE(run({u"diff"_s, source, copy}, &out), 1);
    for (const QByteArray &line : out.split('\n'))
        if (!line.isEmpty())
            QVERIFY2(line.startsWith("satellite\tchanged\t") || line.startsWith("transponder\tchanged\t"),
                     line.constData());
}

void TestRoundTripCli::diffExitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("firstLine");
    const QString a = m_dir.filePath(u"a.ssu"_s);
    const QString b = m_dir.filePath(u"b.ssu"_s);
    QTest::newRow("equal") << QStringList{u"diff"_s, a, a} << 0 << QByteArray();
    QTest::newRow("differ, csv") << QStringList{u"diff"_s, a, b, u"--csv"_s} << 1
                                 << QByteArray("Kind,Change,Item,First,Second");
    QTest::newRow("one file") << QStringList{u"diff"_s, a} << 2 << QByteArray();
    QTest::newRow("unknown option") << QStringList{u"diff"_s, a, b, u"--nope"_s} << 2 << QByteArray();
    QTest::newRow("unreadable") << QStringList{u"diff"_s, a, m_dir.filePath(u"none.ssu"_s)} << 2 << QByteArray();
    QTest::newRow("export without -o") << QStringList{u"export-enigma2"_s, a} << 2 << QByteArray();
}

void TestRoundTripCli::diffExitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, firstLine);
    const QString a = m_dir.filePath(u"a.ssu"_s);
    const QString b = m_dir.filePath(u"b.ssu"_s);
    if (!QFile::exists(a)) {
        QVERIFY(testsupport::writeLamedbDatabase(a));
        QVERIFY(testsupport::writeLamedbDatabase(b, testsupport::dataFile(u"lamedb"_s)));
        // b: the same list, less its last service.
        QString text = QString::fromUtf8(testsupport::readFile(testsupport::lamedbPath()));
        const qsizetype end = text.lastIndexOf(u"\nend\n"_s);
        const qsizetype cut = text.lastIndexOf(u'\n', text.lastIndexOf(u'\n', text.lastIndexOf(u'\n', end - 1) - 1) - 1);
        text.remove(cut, end - cut);
        testsupport::writeFile(m_dir.filePath(u"shorter"_s), text.toUtf8());
        QVERIFY(testsupport::writeLamedbDatabase(b, m_dir.filePath(u"shorter"_s)));
    }
    QByteArray out;
    QCOMPARE(run(arguments, &out), exitCode);
    QCOMPARE(out.split('\n').first(), firstLine);
}

QTEST_GUILESS_MAIN(TestRoundTripCli)
#include "test_roundtripcli.moc"
