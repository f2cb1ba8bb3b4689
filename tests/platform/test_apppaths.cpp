// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program keeps its settings, layout files and scratch files.

#include "platform/programfolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestAppPaths : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void programFolder_data();
    void programFolder();
    void unusedFilesToldOnce();
};

void TestAppPaths::programFolder_data()
{
    QTest::addColumn<QString>("exeFolder"); // below the scratch folder
    QTest::addColumn<bool>("beside");       // the files beside the program
    QTest::newRow("a build or an unpacked copy") << u"dorvik"_s << true;
    // As root the system's folder is writable, but it is not the place.
    QTest::newRow("installed: PREFIX/bin beside PREFIX/share") << u"usr/bin"_s << false;
    QTest::newRow("a bin folder of its own") << u"tools/bin"_s << true;
}

void TestAppPaths::programFolder()
{
    QFETCH(QString, exeFolder);
    QFETCH(bool, beside);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(exeFolder));
    QVERIFY(QDir(root.path()).mkpath(u"usr/share"_s));
    const QString folder = QDir::cleanPath(root.path() + u'/' + exeFolder) + u'/';
    const AppPaths paths = appPathsForProgramIn(folder);
    QCOMPARE(paths.settingsFile().startsWith(folder), beside);
}

// Settings beside a program whose files are kept elsewhere are not read:
// the user hears of it once for each program folder.
void TestAppPaths::unusedFilesToldOnce()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    QVERIFY(dir.mkpath(u"program/Config"_s) && dir.mkpath(u"user"_s) && dir.mkpath(u"other"_s));
    const QString program = dir.filePath(u"program"_s);
    const AppPaths user(dir.filePath(u"user"_s));

    QCOMPARE(UnusedFilesNotice(program, AppPaths(program)), QString()); // beside the program: all used
    QCOMPARE(UnusedFilesNotice(dir.filePath(u"other"_s), user), QString()); // nothing beside it
    QFile ini(dir.filePath(u"program/dur32.ini"_s));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.close();

    const QString notice = UnusedFilesNotice(program, user);
    QVERIFY2(notice.contains(QDir::toNativeSeparators(user.programFolder())), qPrintable(notice));
    QVERIFY2(notice.contains(QDir::toNativeSeparators(program + u"/dur32.ini"_s) + u", "_s
                             + QDir::toNativeSeparators(program + u"/Config"_s)),
             qPrintable(notice));
    QCOMPARE(UnusedFilesNotice(program, user), QString());
}

QTEST_GUILESS_MAIN(TestAppPaths)
#include "test_apppaths.moc"
