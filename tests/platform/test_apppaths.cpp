// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program keeps its settings, layout files and scratch files.

#include "platform/programfolder.h"

#include <QDir>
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

QTEST_GUILESS_MAIN(TestAppPaths)
#include "test_apppaths.moc"
