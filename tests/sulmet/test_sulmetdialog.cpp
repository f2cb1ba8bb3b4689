// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter.h"
#include "fixtures.h"
#include "scriptedfilechooser.h"
#include "scriptedprompt.h"
#include "ui/sulmetdialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using testsupport::child;

// Drives the Sulmet dialog with a ScriptedPrompt and a ScriptedFileChooser and finds its widgets
// by object name. 1000 is the read-only path field, 1001 the browse button, 1002 and 1003 the
// convert buttons, 1004 the default-header box and 1 the default button. One test checks the
// initial texts and states, one picks a file and converts it both ways, and one clicks every
// button with no file chosen.
class TestSulmetDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsReady();
    void convertsBothWays();
    void buttonsWithoutFileDoNothing();
};

void TestSulmetDialog::startsReady()
{
    ScriptedPrompt prompt;
    ScriptedFileChooser chooser;
    CSulmetDlg dialog(prompt, chooser);
    QCOMPARE(dialog.windowTitle(), u"Sulmet"_s);
    QVERIFY(child<QCheckBox>(&dialog, u"1004"_s)->isChecked());
    QCOMPARE(child<QCheckBox>(&dialog, u"1004"_s)->text(), u"Make default header when convert to SSU1.0"_s);
    QCOMPARE(child<QPushButton>(&dialog, u"1002"_s)->text(), u"Convert To Super SSU2.0"_s);
    QCOMPARE(child<QPushButton>(&dialog, u"1003"_s)->text(), u"Convert To  SSU1.0"_s);
    QCOMPARE(child<QPushButton>(&dialog, u"1001"_s)->text(), u"..."_s);
    QVERIFY(child<QPushButton>(&dialog, u"1"_s)->isDefault());
    QVERIFY(child<QLineEdit>(&dialog, u"1000"_s)->isReadOnly());
    QCOMPARE(dialog.findChild<QGroupBox *>()->title(), u"Select Loader+App ssu, bin or whole flash ssu File"_s);
}

void TestSulmetDialog::convertsBothWays()
{
    TempAppPaths dir;
    QByteArray source = fixtures::ssuFile(ssu::AllFlashBank, 4000);
    // The vendor text is changed and the CRC rewritten, so the file stays valid and the kept texts
    // can be recognised in the SSU1.0 output.
    source.replace(0, 8, "VendorXY");
    ssu::writeCrc(source);
    const QString path = dir.folder() + u"menu.ssu"_s;
    testsupport::writeFile(path, source);

    ScriptedPrompt prompt;
    ScriptedFileChooser chooser;
    // The next browse click receives this path.
    chooser.chooseNext(path);
    CSulmetDlg dialog(prompt, chooser);
    dialog.show();

    QTest::mouseClick(child<QPushButton>(&dialog, u"1001"_s), Qt::LeftButton);
    QCOMPARE(chooser.requests().size(), 1);
    const FileDialogRequest &request = chooser.requests().first();
    QCOMPARE(request.mode, FileDialogRequest::Mode::Open);
    QCOMPARE(request.filter, u"QMR SSU File (*.ssu)|*.ssu|QMR Bin File(*.bin)|*.bin||"_s);
    QCOMPARE(request.defaultExtension, u"ssu"_s);
    QCOMPARE(child<QLineEdit>(&dialog, u"1000"_s)->text(), path);

    // Writes menu_su.ssu beside the source.
    QTest::mouseClick(child<QPushButton>(&dialog, u"1002"_s), Qt::LeftButton);
    // Untick the default header: the SSU1.0 file keeps the source's texts.
    QTest::mouseClick(child<QCheckBox>(&dialog, u"1004"_s), Qt::LeftButton);
    QVERIFY(!child<QCheckBox>(&dialog, u"1004"_s)->isChecked());
    QTest::mouseClick(child<QPushButton>(&dialog, u"1003"_s), Qt::LeftButton);

    // Each message names the new file: the source's base name with _su or _crd added.
    QCOMPARE(prompt.texts(), QStringList({u"Convert Successful!! The new file name is menu_su.ssu!"_s,
                                          u"Convert Successful!! The new file name is menu_crd.ssu!"_s}));
    QCOMPARE(prompt.messages()[0].icon, prompt::Icon::Information);
    // The SSU1.0 success box has no icon, unlike the Super one.
    QCOMPARE(prompt.messages()[1].icon, prompt::Icon::None);
    const QByteArray super = testsupport::readFile(dir.folder() + u"menu_su.ssu"_s);
    QCOMPARE(super.size(), source.size());
    QCOMPARE(int(uchar(super[48])), 17);
    const QByteArray ssu10 = testsupport::readFile(dir.folder() + u"menu_crd.ssu"_s);
    QCOMPARE(ssu10.size(), source.size() + 4);
    QCOMPARE(ssu10.left(8), "VendorXY"_ba);
    QVERIFY(ssu::crcMatches(super) && ssu::crcMatches(ssu10));
    // The source bytes stay unchanged after both conversions.
    QCOMPARE(testsupport::readFile(path), source);
    // The file stays chosen.
    QCOMPARE(dialog.path(), path);
}

void TestSulmetDialog::buttonsWithoutFileDoNothing()
{
    ScriptedPrompt prompt;
    ScriptedFileChooser chooser; // the user cancels the file dialog
    CSulmetDlg dialog(prompt, chooser);
    dialog.show();
    // With an empty script the chooser returns an empty path, so the field stays empty and the
    // convert buttons show nothing.
    QTest::mouseClick(child<QPushButton>(&dialog, u"1001"_s), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(&dialog, u"1002"_s), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(&dialog, u"1003"_s), Qt::LeftButton);
    QVERIFY(prompt.messages().isEmpty());
    QVERIFY(child<QLineEdit>(&dialog, u"1000"_s)->text().isEmpty());
}

QTEST_MAIN(TestSulmetDialog)
#include "test_sulmetdialog.moc"
