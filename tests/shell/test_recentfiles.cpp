// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/documentstate.h"
#include "shell/ui/frmmdimain.h"
#include "shell/recentfiles.h"
#include "scriptedfilechooser.h"
#include "scriptedprompt.h"
#include "testsupport.h"

#include <QAction>
#include <QDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestRecentFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void added_data();
    void added();
    void keptBesideOtherSettings();
    void windowPlacement();
    void menuOpensTheFile();
    void windowShownAsLastTime();
    void dialogsStartWhereTheUserLastWas();
};

// Each row gives the list before, the file just opened, and the list recentfiles::Added must
// return.
void TestRecentFiles::added_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("first") << QStringList() << u"C:/a.ssu"_s << QStringList{u"C:/a.ssu"_s};
    QTest::newRow("new goes on top") << QStringList{u"C:/a.ssu"_s} << u"C:/b.ssu"_s
                                     << QStringList{u"C:/b.ssu"_s, u"C:/a.ssu"_s};
    // Matching ignores case and separator style, so c:\B.SSU replaces C:/b.ssu. The new spelling
    // is kept, goes on top, and appears once.
    QTest::newRow("again moves up, once") << QStringList{u"C:/a.ssu"_s, u"C:/b.ssu"_s} << u"c:\\B.SSU"_s
                                          << QStringList{u"c:\\B.SSU"_s, u"C:/a.ssu"_s};
    // The list holds at most six entries. Adding a seventh pushes out the last one, "6".
    QTest::newRow("the oldest drops out")
        << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s} << u"7"_s
        << QStringList{u"7"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s};
}

void TestRecentFiles::added()
{
    QFETCH(QStringList, before);
    QFETCH(QString, file);
    QFETCH(QStringList, after);
    QCOMPARE(recentfiles::Added(before, file), after);
}

// The settings file already has a [COMM] section. The entry containing a line break is not read
// back, and a second Write replaces the whole list rather than merging. The COMM lines stay at the
// start of the file byte for byte.
void TestRecentFiles::keptBesideOtherSettings()
{
    TempAppPaths dir;
    const QString ini = dir.paths().settingsFile();
    testsupport::writeFile(ini, "[COMM]\r\nPort=COM3\r\n");
    QVERIFY(recentfiles::Write(ini, {u"C:/x & y.ssu"_s, u"D:/z.ssu"_s, u"bad\nname"_s}));
    QCOMPARE(recentfiles::Read(ini), QStringList({u"C:/x & y.ssu"_s, u"D:/z.ssu"_s}));
    QVERIFY(recentfiles::Write(ini, {u"E:/only.ssu"_s}));
    QCOMPARE(recentfiles::Read(ini), QStringList({u"E:/only.ssu"_s}));
    QVERIFY(testsupport::readFile(ini).startsWith("[COMM]\r\nPort=COM3\r\n"));
}

void TestRecentFiles::windowPlacement()
{
    TempAppPaths dir;
    const QString ini = dir.paths().settingsFile();
    // With nothing saved, ReadPlacement gives tab -1 and empty geometry.
    QCOMPARE(recentfiles::ReadPlacement(ini).tab, -1);
    QVERIFY(recentfiles::ReadPlacement(ini).geometry.isEmpty());
    // The length is given explicitly because the bytes are arbitrary binary. The geometry must
    // round-trip exactly, tab included.
    const QByteArray geometry("\x01\xd9\xd0\xcb\x00\x03 any bytes", 17);
    QVERIFY(recentfiles::WritePlacement(ini, {geometry, 3}));
    QCOMPARE(recentfiles::ReadPlacement(ini).geometry, geometry);
    QCOMPARE(recentfiles::ReadPlacement(ini).tab, 3);
}

// openRecentFile is replaced so that a menu click only records the file and moves it to the top,
// as the document commands do.
void TestRecentFiles::menuOpensTheFile()
{
    TempAppPaths dir;
    const AppFolders folders = AppFolders::of(dir.paths());
    const QString &ini = folders.strIniPath;
    QVERIFY(recentfiles::Write(ini, {u"C:/old.ssu"_s}));
    ScriptedPrompt prompt;
    ScriptedFileChooser chooser;
    QStringList opened;
    {
        frmMDIMain window(prompt, chooser, CommSettings{}, nullptr, folders);
        // Opening puts the file first, as the document commands do.
        window.openRecentFile = [&](const QString &file) {
            window.noteOpenedFile(file);
            opened << file;
        };
        // After this call C:/new.ssu is first and C:/old.ssu second. So Recent2 shows old.ssu with
        // its "&2 " accelerator and native separators, and Recent3 is hidden because the list has
        // only two entries.
        window.noteOpenedFile(u"C:/new.ssu"_s);
        QAction *second = window.findChild<QAction *>(u"mnuFile_Recent2"_s);
        QVERIFY(second && second->isVisible());
        QCOMPARE(second->text(), u"&2 "_s + QDir::toNativeSeparators(u"C:/old.ssu"_s));
        QVERIFY(!window.findChild<QAction *>(u"mnuFile_Recent3"_s)->isVisible());
        second->trigger();
    }
    QCOMPARE(opened, QStringList({u"C:/old.ssu"_s}));
    // The triggered file moved to the top, and the reordered list was written to the ini.
    QCOMPARE(recentfiles::Read(ini), QStringList({u"C:/old.ssu"_s, u"C:/new.ssu"_s}));
}

void TestRecentFiles::windowShownAsLastTime()
{
    TempAppPaths dir;
    const AppFolders folders = AppFolders::of(dir.paths());
    const QString &ini = folders.strIniPath;
    ScriptedPrompt prompt;
    ScriptedFileChooser chooser;
    QByteArray geometry;
    {
        // The geometry is taken from a plain 640x480 widget while it is shown and exposed, then
        // saved together with LogoTab.
        QWidget sized;
        sized.resize(640, 480);
        sized.move(30, 40);
        sized.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sized));
        geometry = sized.saveGeometry();
    }
    QVERIFY(recentfiles::WritePlacement(ini, {geometry, frmMDIMain::LogoTab}));
    {
        frmMDIMain window(prompt, chooser, CommSettings{}, nullptr, folders);
        window.showAsLastTime();
        // The size itself is held to the window's minimum and the screen.
        QVERIFY(!window.isMaximized());
        QCOMPARE(window.shownTab(), int(frmMDIMain::LogoTab));
    }
    // Nothing kept (or nothing readable): maximized on the first tab.
    testsupport::writeFile(ini, "[Window]\r\nGeometry=not base64 geometry\r\nTab=9\r\n");
    {
        frmMDIMain window(prompt, chooser, CommSettings{}, nullptr, folders);
        window.showAsLastTime();
        QVERIFY(window.isMaximized());
        QVERIFY(window.shownTab() != 9);
    }
}

// The first dialog starts in the program folder. The chooser answers it with a file in receivers/,
// so the second dialog starts there.
void TestRecentFiles::dialogsStartWhereTheUserLastWas()
{
    TempAppPaths dir;
    const AppFolders folders = AppFolders::of(dir.paths());
    const QString sub = dir.folder() + u"receivers/"_s;
    QVERIFY(QDir().mkpath(sub));
    ScriptedPrompt prompt;
    ScriptedFileChooser chooser;
    {
        frmMDIMain window(prompt, chooser, CommSettings{}, nullptr, folders);
        chooser.chooseNext(sub + u"db.ssu"_s);
        window.ShowFileDialog(u"OPEN"_s, QString(), u"SSU"_s);
        window.ShowFileDialog(u"OPEN"_s, QString(), u"SSU"_s);
        QCOMPARE(chooser.requests().at(0).folder, folders.strAppPath);
        QCOMPARE(chooser.requests().at(1).folder, sub);
        window.close();
    }
    // The next run starts there too.
    {
        // A new window, built after the first was closed, starts its dialog in receivers/ as well.
        frmMDIMain window(prompt, chooser, CommSettings{}, nullptr, folders);
        window.ShowFileDialog(u"OPEN"_s, QString(), u"SSU"_s);
        QCOMPARE(chooser.requests().last().folder, sub);
    }
    // A folder that has gone gives way to the program folder.
    QVERIFY(QDir(sub).removeRecursively());
    {
        frmMDIMain window(prompt, chooser, CommSettings{}, nullptr, folders);
        window.ShowFileDialog(u"OPEN"_s, QString(), u"SSU"_s);
        // Once receivers/ is deleted, the dialog falls back to strAppPath.
        QCOMPARE(chooser.requests().last().folder, folders.strAppPath);
    }
    // None of these steps raised a message.
    QVERIFY(prompt.texts().isEmpty());
}

QTEST_MAIN(TestRecentFiles)
#include "test_recentfiles.moc"
