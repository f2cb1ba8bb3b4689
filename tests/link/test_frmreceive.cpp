// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/ui/frmreceive.h"
#include "link/receivetypes.h"
#include "scriptedprompt.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Lets STBInfo serve as a QTest column type for addColumn and QFETCH.
Q_DECLARE_METATYPE(STBInfo)

class TestFrmReceive : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void optionsFollowTheLayout_data();
    void optionsFollowTheLayout();
    void bankNumber_data();
    void bankNumber();
    void okAsksForTheChosenOption();
    void refusedBankKeepsTheDialogOpen();
};

namespace {

// Starts from defaultReceiver and overrides only the bank counts. With the defaults, layoutWith(2)
// has no second-application banks.
STBInfo layoutWith(int shareBanks, int app1Banks = 36, int app2Banks = 0, int wallpaperBanks = 2, int caBanks = 1)
{
    STBInfo info = defaultReceiver();
    info.shareBanks = shareBanks;
    info.app1Banks = app1Banks;
    info.app2Banks = app2Banks;
    info.wallpaperBanks = wallpaperBanks;
    info.caBanks = caBanks;
    return info;
}

// Lists the names of the disabled radio buttons in kOptions order, joined by spaces, or "" when
// all are enabled. A button that cannot be found returns "missing <name>" so the comparison fails
// and names it.
QString disabledOptions(const frmReceive &dialog)
{
    QStringList off;
    for (const receivetypes::Option &option : receivetypes::kOptions) {
        const auto *button = dialog.findChild<QRadioButton *>(QString::fromUtf16(option.control));
        if (!button)
            return u"missing "_s + QString::fromUtf16(option.control);
        if (!button->isEnabled())
            off << button->objectName();
    }
    return off.join(u' ');
}

} // namespace

void TestFrmReceive::optionsFollowTheLayout_data()
{
    QTest::addColumn<STBInfo>("layout");
    QTest::addColumn<QString>("disabled");
    QTest::newRow("two share banks, no second app") << layoutWith(2) << u"opt2ndApp"_s;
    QTest::newRow("one share bank") << layoutWith(1) << u"opt2ndApp optLogoTV optLogoRD"_s;
    QTest::newRow("no share bank")
        << layoutWith(0) << u"optDefDB opt2ndApp optLogoPowerOn optLogoTV optLogoRD optShareBank"_s;
    // With every bank count zero, only the options not listed here stay usable.
    QTest::newRow("only what every receiver has")
        << layoutWith(0, 0, 0, 0, 0)
        << u"optDefDB optLoader1stApp opt1stApp opt2ndApp optWallpaper optLogoPowerOn optLogoTV optLogoRD "
           u"optCX optShareBank"_s;
    QTest::newRow("everything") << layoutWith(3, 10, 10, 2, 1) << QString();
}

void TestFrmReceive::optionsFollowTheLayout()
{
    QFETCH(STBInfo, layout);
    QFETCH(QString, disabled);
    ScriptedPrompt prompt;
    frmReceive dialog(prompt, layout);
    QCOMPARE(disabledOptions(dialog), disabled);
    // Before OK is pressed, the dialog holds file type 13 and counts as cancelled.
    QCOMPARE(dialog.m_filetype, 13);
    QVERIFY(dialog.m_Cancel);
    QVERIFY(!testsupport::child<QLineEdit>(&dialog, u"txtBankNum"_s)->isEnabled());
}

void TestFrmReceive::bankNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bank");
    QTest::addColumn<QString>("message");
    // The message quotes the total passed to checkBankNumber, 64 here; valid banks run from 0 to
    // 63.
    const QString range = u"Total bank number is 64! Please specify a number less than total bank number!"_s;
    QTest::newRow("empty") << QString() << -1 << u"Please input the specific bank number!"_s;
    // Blanks are not empty input: they get the not-a-number message.
    QTest::newRow("blank") << u"  "_s << -1 << u"Specific bank number must be a number!"_s;
    QTest::newRow("text") << u"4a"_s << -1 << u"Specific bank number must be a number!"_s;
    QTest::newRow("total") << u"64"_s << -1 << range;
    QTest::newRow("total - 1") << u"63"_s << 63 << QString();
    QTest::newRow("first") << u"0"_s << 0 << QString();
    // 62.6 rounds to 63 and is accepted.
    QTest::newRow("fraction rounds") << u"62.6"_s << 63 << QString();
    // 63.2 is refused even though it would round to 63, so the range is checked before rounding.
    QTest::newRow("fraction past the last") << u"63.2"_s << -1 << range;
    QTest::newRow("negative") << u"-1"_s << -1 << range;
}

void TestFrmReceive::bankNumber()
{
    QFETCH(QString, text);
    QFETCH(int, bank);
    QFETCH(QString, message);
    const receivetypes::BankCheck check = receivetypes::checkBankNumber(text, 64);
    // An absent bank shows as -1, so one column covers both refused and accepted input.
    QCOMPARE(check.bank.value_or(-1), bank);
    QCOMPARE(check.message, message);
}

void TestFrmReceive::okAsksForTheChosenOption()
{
    for (const receivetypes::Option &option : receivetypes::kOptions) {
        ScriptedPrompt prompt;
        // Four second-application banks make opt2ndApp usable too, so every option can be clicked.
        frmReceive dialog(prompt, layoutWith(2, 36, 4));
        dialog.show();
        const QString name = QString::fromUtf16(option.control);
        testsupport::child<QRadioButton>(&dialog, name)->click();
        // File type 15 is the option that takes a bank number, so only it gets one; every other
        // option must leave m_BankNum at 0.
        if (option.fileType == 15)
            testsupport::child<QLineEdit>(&dialog, u"txtBankNum"_s)->setText(u"5"_s);
        testsupport::child<QPushButton>(&dialog, u"cmdOK"_s)->click();
        QVERIFY2(!dialog.m_Cancel, qPrintable(name));
        QCOMPARE(dialog.m_filetype, option.fileType);
        QCOMPARE(dialog.m_BankNum, option.fileType == 15 ? 5 : 0);
        QCOMPARE(prompt.texts(), QStringList());
    }

    ScriptedPrompt prompt;
    frmReceive dialog(prompt, layoutWith(2));
    // The Cancel button's object name is txtCancel.
    testsupport::child<QPushButton>(&dialog, u"txtCancel"_s)->click();
    QVERIFY(dialog.m_Cancel);
}

void TestFrmReceive::refusedBankKeepsTheDialogOpen()
{
    ScriptedPrompt prompt;
    STBInfo layout = layoutWith(2);
    // The limit comes from totalFlashBanks, so 96 is refused and 95 is the last bank accepted.
    layout.totalFlashBanks = 96;
    frmReceive dialog(prompt, layout);
    dialog.show();
    testsupport::child<QRadioButton>(&dialog, u"optSpec"_s)->click();
    auto *bank = testsupport::child<QLineEdit>(&dialog, u"txtBankNum"_s);
    QVERIFY(bank->isEnabled());
    bank->setText(u"96"_s);
    testsupport::child<QPushButton>(&dialog, u"cmdOK"_s)->click();
    QCOMPARE(prompt.texts(),
             QStringList{u"Total bank number is 96! Please specify a number less than total bank number!"_s});
    QCOMPARE(prompt.messages().front().icon, prompt::Icon::Information);
    // A refused bank shows an Information message and leaves the dialog open and still cancelled.
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.m_Cancel);

    bank->setText(u"95"_s);
    testsupport::child<QPushButton>(&dialog, u"cmdOK"_s)->click();
    // An accepted bank closes the dialog and clears m_Cancel.
    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.m_Cancel);
    QCOMPARE(dialog.m_filetype, 15);
    QCOMPARE(dialog.m_BankNum, 95);

    // Another option takes the box out of use again.
    testsupport::child<QRadioButton>(&dialog, u"optAll"_s)->click();
    QVERIFY(!bank->isEnabled());
}

QTEST_MAIN(TestFrmReceive)
#include "test_frmreceive.moc"
