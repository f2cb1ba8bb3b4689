// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/stbinfo.h"
#include "scriptedprompt.h"
#include "shell/ui/frmnew.h"
#include "shell/ui/frmsaveas.h"
#include "shell/wizardrules.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using testsupport::child;

namespace {

// A receiver whose numbers all differ, so a box showing the wrong field of
// the layout is caught.
STBInfo receiver()
{
    // The bank fields are chosen so each wizard kind can be told apart by what it shows. Wallpaper
    // uses 38 and 3 banks. Logos and the default database use the share area, 40 and 2. The
    // database uses 43 and 4.
    STBInfo r = defaultReceiver(); // quillmar / 731 / pelorine / 0.01a
    // Index 1 of the three-entry system type list. The Create wizard expects it as an editable
    // DVB-T for logos and wallpaper. Database kinds are expected to show a locked DVB-S whatever
    // this value is.
    r.systemType = 1;
    r.wallpaperStart = 38;
    r.wallpaperBanks = 3;
    r.shareStart = 40;
    r.shareBanks = 2;
    r.dbStart = 43;
    r.dbBanks = 4;
    // newWizardSetsUpEachKind overwrites this from its backupFlag column. A 0 there expects the
    // database's backup box unchecked.
    r.backupFlag = 1;
    // Expected as an editable 7 for a new database and a locked [7] for a new default database.
    // Save As expects [0] for the default database.
    r.dbVersion = 7;
    // Each logo kind expects its own offset in the offset box: power-on 256, TV 32768, radio
    // 49152.
    r.powerOnLogoOffset = 256;
    r.tvLogoOffset = 32768;
    r.radioLogoOffset = 49152;
    // The offset expected for a default database in both wizards.
    r.defaultDbOffset = 65536;
    return r;
}

// The boxes on the frmInfo page. setBoxes uses this list to split edits between that page and the
// set-up page. The checks tests use it to tell which page a refusal must stay on.
const QStringList kHeaderBoxes = {u"txtVenderName"_s, u"txtChipType"_s, u"txtProductModel"_s, u"txtVersion"_s};
// Group boxes that stand for the wizard pages. One list serves both wizards because shownPage
// skips any name a wizard does not have.
const QStringList kPages = {u"frmFileType"_s, u"frmInfo"_s, u"frmDatabase"_s, u"frmInfo2"_s};

// Waits until the dialog is the active window, so that mouse clicks, key clicks and focusWidget
// all reach it. A failed QVERIFY here only returns from this helper, but QtTest still records the
// failure.
void show(QDialog &wizard)
{
    wizard.show();
    QVERIFY(QTest::qWaitForWindowActive(&wizard));
}

// Sends a real left click at the button's centre, so the press goes through the same event path as
// a user's click, including the focus change.
void press(QWidget *wizard, const QString &name)
{
    QTest::mouseClick(child<QPushButton>(wizard, name), Qt::LeftButton);
}

void choose(QWidget *wizard, const QString &option)
{
    // On the round indicator: only it and the caption take a click, and the
    // button may be wider than both.
    QRadioButton *button = child<QRadioButton>(wizard, option);
    // For a button 20 pixels high, the click lands at (6, 10): near the left edge and halfway
    // down.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Returns the name of the first page in kPages that is visible. It returns an empty string when
// none is visible, for example after the wizard has closed.
QString shownPage(QWidget *wizard)
{
    for (const QString &name : kPages) {
        // The null check lets a name missing from this wizard be skipped instead of dereferenced.
        if (const auto *page = wizard->findChild<QGroupBox *>(name); page && page->isVisible())
            return name;
    }
    return {};
}

// The object name of the widget that has focus inside the wizard's window, or an empty string when
// nothing there has focus.
QString focused(QWidget *wizard)
{
    const QWidget *focus = wizard->focusWidget();
    return focus ? focus->objectName() : QString();
}

// A box as the user sees it: its text, in brackets when it cannot be edited.
QString looks(QWidget *wizard, const QString &name)
{
    // Line edits give their text, lists their current entry, and check boxes "checked" or
    // "unchecked". Any other widget type gives an empty text.
    QWidget *w = child<QWidget>(wizard, name);
    QString text;
    if (const auto *box = qobject_cast<QLineEdit *>(w))
        text = box->text();
    else if (const auto *list = qobject_cast<QComboBox *>(w))
        text = list->currentText();
    else if (const auto *check = qobject_cast<QCheckBox *>(w))
        text = check->isChecked() ? u"checked"_s : u"unchecked"_s;
    // A locked system type therefore reads "[DVB-S]", and a locked zero offset reads "[0]".
    return w->isEnabled() ? text : u"["_s + text + u"]"_s;
}

// The order matches the "shown" columns of the data tables: system type, start bank, offset, DB
// version, banks, backup.
const QStringList kSetUpBoxes = {u"cmbSysType"_s, u"txtStartBank"_s, u"txtBankOffset"_s,
                                 u"txtDBVer"_s,   u"txtBankNum"_s,   u"chkBackup"_s};

// One string per set-up box in kSetUpBoxes order, so a whole page can be compared with one
// QCOMPARE.
QStringList looksOfSetUp(QWidget *wizard)
{
    QStringList out;
    for (const QString &name : kSetUpBoxes)
        out << looks(wizard, name);
    return out;
}

// Strips the brackets that looks() adds for disabled boxes, so "[0]" gives 0 and "65536" gives
// 65536. toInt gives 0 for any text that is not a number.
int numberShown(const QString &looked)
{
    QString digits = looked;
    digits.remove(u'[').remove(u']');
    return digits.toInt();
}

// Each edit is "box=text". section(u'=', 1) keeps everything after the first '=', so
// "txtVenderName=" sets an empty text. Only the edits for the requested page are applied, so two
// calls, one per page, apply each edit exactly once. setText also works on a disabled box.
void setBoxes(QWidget *wizard, const QStringList &edits, bool headerPage)
{
    for (const QString &edit : edits) {
        const QString name = edit.section(u'=', 0, 0);
        // headerPage true picks the frmInfo boxes. False picks every other box.
        if (kHeaderBoxes.contains(name) == headerPage)
            child<QLineEdit>(wizard, name)->setText(edit.section(u'=', 1));
    }
}

// Ends a refused Next or Finish: the warning, the page kept, the box
// concerned with the focus.
void verifyRefused(ScriptedPrompt &prompt, QWidget *wizard, const QString &message, const QString &page,
                   const QString &box)
{
    // Exactly one message, with exactly this text. A second warning from a later check would fail
    // here.
    QCOMPARE(prompt.texts(), QStringList{message});
    // Refusals are warnings with an empty title. Compare the long-offset message, which the tests
    // expect without an icon.
    QCOMPARE(prompt.messages().first().icon, prompt::Icon::Warning);
    QCOMPARE(prompt.messages().first().title, QString());
    // A refused Next or Finish keeps the dialog open on the same page, and the offending box gets
    // the focus.
    QVERIFY(wizard->isVisible());
    QCOMPARE(shownPage(wizard), page);
    QCOMPARE(focused(wizard), box);
}

} // namespace

// Drives the Create wizard (frmNew) and the Save As wizard (frmSaveAs) through real clicks and
// keys. It checks their page order, the values each file kind takes from the receiver, the checks
// on Next and Finish, cancelling, and the limits on typing.
class TestWizards : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Restores the receiver before each test, since some tests change its backup flag or replace
    // it with an empty STBInfo.
    void init();

    void newWizardPageFlow();
    void newWizardSetsUpEachKind_data();
    void newWizardSetsUpEachKind();
    void newWizardChecks_data();
    void newWizardChecks();

    void saveAsPageFlow_data();
    void saveAsPageFlow();
    void saveAsSetsUpEachKind_data();
    void saveAsSetsUpEachKind();
    void saveAsChecks_data();
    void saveAsChecks();
    void saveAsLongOffsetOnLeaving_data();
    void saveAsLongOffsetOnLeaving();

    void withoutReceiverNextRefuses_data();
    void withoutReceiverNextRefuses();
    void cancelLeavesCancelled_data();
    void cancelLeavesCancelled();
    void typingKeepsNumbersInRange_data();
    void typingKeepsNumbersInRange();

private:
    // The receiver information the wizards offer, as the link holds it.
    STBInfo m_receiver;
};

// Every test starts from the same receiver, whatever the previous test changed.
void TestWizards::init()
{
    m_receiver = receiver();
}

void TestWizards::newWizardPageFlow()
{
    ScriptedPrompt prompt;
    frmNew wizard(prompt, m_receiver);
    show(wizard);
    auto *previous = child<QPushButton>(&wizard, u"cmdPrevious"_s);
    auto *next = child<QPushButton>(&wizard, u"cmdOK"_s);
    auto *logoType = child<QGroupBox>(&wizard, u"frmLogoType"_s);

    QCOMPARE(wizard.windowTitle(), u"Create Wizard"_s);
    // The wizard starts out cancelled. The other tests show that only a Finish that passes every
    // check clears this flag.
    QVERIFY(wizard.m_bCancel);
    QCOMPARE(shownPage(&wizard), u"frmFileType"_s);
    QVERIFY(!previous->isEnabled());
    QCOMPARE(next->text(), u">>Next"_s);
    QVERIFY(child<QRadioButton>(&wizard, u"optDatabase"_s)->isChecked());
    QVERIFY(child<QRadioButton>(&wizard, u"optPowerOn"_s)->isChecked());
    // The logo type group and its options stay disabled until the logo kind is chosen.
    QVERIFY(!logoType->isEnabled());
    QVERIFY(!child<QRadioButton>(&wizard, u"optTV"_s)->isEnabled());
    QCOMPARE(looks(&wizard, u"txtBankNum"_s), u"0"_s);
    const auto *sysType = child<QComboBox>(&wizard, u"cmbSysType"_s);
    // Three system types, the third being DVB-C. saveAsSetsUpEachKind picks that third entry by
    // index 2.
    QCOMPARE(sysType->count(), 3);
    QCOMPARE(sysType->itemText(2), u"DVB-C"_s);

    choose(&wizard, u"optLogo"_s);
    QVERIFY(logoType->isEnabled());
    choose(&wizard, u"optDefDatabase"_s);
    QVERIFY(!logoType->isEnabled());

    // Next from the file type page leads to frmInfo, which is filled with the receiver's four
    // header texts.
    press(&wizard, u"cmdOK"_s);
    QCOMPARE(shownPage(&wizard), u"frmInfo"_s);
    QVERIFY(previous->isEnabled());
    QCOMPARE(next->text(), u">>Next"_s);
    QCOMPARE(looks(&wizard, u"txtVenderName"_s), u"quillmar"_s);
    QCOMPARE(looks(&wizard, u"txtChipType"_s), u"731"_s);
    QCOMPARE(looks(&wizard, u"txtProductModel"_s), u"pelorine"_s);
    QCOMPARE(looks(&wizard, u"txtVersion"_s), u"0.01a"_s);

    press(&wizard, u"cmdOK"_s);
    QCOMPARE(shownPage(&wizard), u"frmInfo2"_s);
    // On the last page the Next button becomes Finish. Going back turns it into Next again.
    QCOMPARE(next->text(), u"Finish"_s);
    press(&wizard, u"cmdPrevious"_s);
    QCOMPARE(shownPage(&wizard), u"frmInfo"_s);
    QCOMPARE(next->text(), u">>Next"_s);
    QVERIFY(previous->isEnabled());

    // Texts the user typed survive going back and choosing another kind;
    // a box the user emptied takes the receiver's text again.
    auto *vendor = child<QLineEdit>(&wizard, u"txtVenderName"_s);
    vendor->clear();
    QTest::keyClicks(vendor, u"acme"_s);
    child<QLineEdit>(&wizard, u"txtChipType"_s)->clear();
    press(&wizard, u"cmdPrevious"_s);
    QCOMPARE(shownPage(&wizard), u"frmFileType"_s);
    QVERIFY(!previous->isEnabled());
    choose(&wizard, u"optWallpaper"_s);
    press(&wizard, u"cmdOK"_s);
    QCOMPARE(looks(&wizard, u"txtVenderName"_s), u"acme"_s);
    // The chip type box, emptied above, is filled again with the receiver's "731", while the typed
    // "acme" is kept.
    QCOMPARE(looks(&wizard, u"txtChipType"_s), u"731"_s);
    // No warning appeared anywhere along the way.
    QVERIFY(prompt.messages().isEmpty());
}

// Each row chooses a kind and expects the set-up page's six boxes, plus the file type number
// Finish reports. These are 13 for database, 8 for default database, 5, 6 and 7 for the power-on,
// TV and radio logos, and 4 for wallpaper.
void TestWizards::newWizardSetsUpEachKind_data()
{
    QTest::addColumn<QStringList>("before"); // options of a kind chosen first and left again
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("backupFlag");
    QTest::addColumn<QStringList>("shown"); // system type, start, offset, DB version, banks, backup
    QTest::addColumn<int>("fileType");

    const QStringList none;
    // The database kind takes start 43 and 4 banks from the receiver's database fields and keeps
    // DB version 7 editable. It locks the offset at 0 and the system type at DVB-S. Its backup box
    // follows backupFlag.
    QTest::newRow("database") << none << QStringList{u"optDatabase"_s} << 1
                              << QStringList{u"[DVB-S]"_s, u"43"_s, u"[0]"_s, u"7"_s, u"4"_s, u"checked"_s} << 13;
    QTest::newRow("database, layout without backup bank")
        << none << QStringList{u"optDatabase"_s} << 0
        << QStringList{u"[DVB-S]"_s, u"43"_s, u"[0]"_s, u"7"_s, u"4"_s, u"unchecked"_s} << 13;
    // The default database takes the share area (40, 2) and the default database offset, 65536.
    // Its version and backup are shown locked.
    QTest::newRow("default database")
        << none << QStringList{u"optDefDatabase"_s} << 1
        << QStringList{u"[DVB-S]"_s, u"40"_s, u"65536"_s, u"[7]"_s, u"2"_s, u"[unchecked]"_s} << 8;
    // Logos use the share area with the matching logo offset. The system type from the receiver is
    // editable, and the DB version is locked at 0.
    QTest::newRow("power-on logo")
        << none << QStringList{u"optLogo"_s, u"optPowerOn"_s} << 1
        << QStringList{u"DVB-T"_s, u"40"_s, u"256"_s, u"[0]"_s, u"2"_s, u"[unchecked]"_s} << 5;
    QTest::newRow("TV logo") << none << QStringList{u"optLogo"_s, u"optTV"_s} << 1
                             << QStringList{u"DVB-T"_s, u"40"_s, u"32768"_s, u"[0]"_s, u"2"_s, u"[unchecked]"_s} << 6;
    QTest::newRow("radio logo")
        << none << QStringList{u"optLogo"_s, u"optRadio"_s} << 1
        << QStringList{u"DVB-T"_s, u"40"_s, u"49152"_s, u"[0]"_s, u"2"_s, u"[unchecked]"_s} << 7;
    // Wallpaper takes its own start of 38 and 3 banks, with the bank count locked.
    QTest::newRow("wallpaper") << none << QStringList{u"optWallpaper"_s} << 1
                               << QStringList{u"DVB-T"_s, u"38"_s, u"[0]"_s, u"[0]"_s, u"[3]"_s, u"[unchecked]"_s}
                               << 4;
    // The rows with a "before" kind check that visiting one kind's pages and coming back leaves
    // none of its values behind.
    QTest::newRow("database after wallpaper")
        << QStringList{u"optWallpaper"_s} << QStringList{u"optDatabase"_s} << 1
        << QStringList{u"[DVB-S]"_s, u"43"_s, u"[0]"_s, u"7"_s, u"4"_s, u"checked"_s} << 13;
    QTest::newRow("TV logo after database")
        << QStringList{u"optDatabase"_s} << QStringList{u"optLogo"_s, u"optTV"_s} << 1
        << QStringList{u"DVB-T"_s, u"40"_s, u"32768"_s, u"[0]"_s, u"2"_s, u"[unchecked]"_s} << 6;
}

// Goes through the pages as a user would, then finishes. It expects Finish to report exactly what
// the set-up page showed.
void TestWizards::newWizardSetsUpEachKind()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, options);
    QFETCH(int, backupFlag);
    QFETCH(QStringList, shown);
    QFETCH(int, fileType);
    m_receiver.backupFlag = backupFlag;
    ScriptedPrompt prompt;
    frmNew wizard(prompt, m_receiver);
    show(wizard);

    // Goes to frmInfo and back, so the first kind is really set up before the second is chosen.
    if (!before.isEmpty()) {
        for (const QString &option : before)
            choose(&wizard, option);
        press(&wizard, u"cmdOK"_s);
        press(&wizard, u"cmdPrevious"_s);
    }
    for (const QString &option : options)
        choose(&wizard, option);
    // Two Next presses: file type to frmInfo, then frmInfo to the set-up page.
    press(&wizard, u"cmdOK"_s);
    press(&wizard, u"cmdOK"_s);
    QCOMPARE(shownPage(&wizard), u"frmInfo2"_s);
    QCOMPARE(looksOfSetUp(&wizard), shown);

    // Finish with the values the wizard proposed must pass without a warning and close the dialog.
    press(&wizard, u"cmdOK"_s);
    QVERIFY(prompt.messages().isEmpty());
    QVERIFY(!wizard.isVisible());
    QVERIFY(!wizard.m_bCancel);
    const NewFileInfo &info = wizard.newFileInfo();
    QCOMPARE(info.fileType, fileType);
    QCOMPARE(info.vendorName, u"quillmar"_s);
    QCOMPARE(info.chipName, u"731"_s);
    QCOMPARE(info.productModel, u"pelorine"_s);
    QCOMPARE(info.softwareVersion, u"0.01a"_s);
    // Only DVB-T maps to 1 here, so a locked "[DVB-S]" gives 0.
    QCOMPARE(info.systemType, shown[0].contains(u"DVB-T"_s) ? 1 : 0);
    // numberShown removes the brackets of locked boxes, so locked values must be reported too.
    QCOMPARE(info.startBank, numberShown(shown[1]));
    QCOMPARE(info.bankOffset, numberShown(shown[2]));
    QCOMPARE(info.dbVersion, numberShown(shown[3]));
    QCOMPARE(info.bankCount, numberShown(shown[4]));
    QCOMPARE(info.backupFlag, shown[5] == u"checked"_s ? 1 : 0);
}

// Each row sets some boxes and either expects Finish to pass or expects one warning, with the
// focus on the box named. Rows named "X, before Y" make two boxes invalid and expect only the
// earlier check to speak. The limits tested are: vendor and model 16 characters, chip and version
// 8, start bank and DB version up to 255, database banks 2 to 255, share banks 1 to 255.
void TestWizards::newWizardChecks_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("edits"); // box=text, set on the box's page
    QTest::addColumn<QString>("message");   // "" when Finish goes through
    QTest::addColumn<QString>("box");

    const QStringList database{u"optDatabase"_s};
    const QStringList defaultDatabase{u"optDefDatabase"_s};
    const QStringList tvLogo{u"optLogo"_s, u"optTV"_s};
    const QStringList wallpaper{u"optWallpaper"_s};
    const QString vendor = u"Vender Name can not be null or longer than 16 characters!"_s;
    const QString dbBanks = u"DB Bank number must smaller than 255 or larger than 1!"_s;
    const QString shareBanks = u"Share Bank number must smaller than 255 or larger than 0!"_s;

    QTest::newRow("vendor empty") << database << QStringList{u"txtVenderName="_s} << vendor << u"txtVenderName"_s;
    QTest::newRow("vendor 17") << database << QStringList{u"txtVenderName="_s + u"v"_s.repeated(17)} << vendor
                               << u"txtVenderName"_s;
    QTest::newRow("vendor 16, chip 8, model 16, version 8")
        << database
        << QStringList{u"txtVenderName="_s + u"v"_s.repeated(16), u"txtChipType="_s + u"c"_s.repeated(8),
                       u"txtProductModel="_s + u"p"_s.repeated(16), u"txtVersion="_s + u"s"_s.repeated(8)}
        << QString() << QString();
    QTest::newRow("chip 9, before model") << database
                                          << QStringList{u"txtChipType="_s + u"c"_s.repeated(9), u"txtProductModel="_s}
                                          << u"Chip Type can not be null or longer than 8 characters!"_s
                                          << u"txtChipType"_s;
    QTest::newRow("model 17") << database << QStringList{u"txtProductModel="_s + u"p"_s.repeated(17)}
                              << u"Product Model can not be null or longer than 16 characters!"_s
                              << u"txtProductModel"_s;
    QTest::newRow("version empty") << database << QStringList{u"txtVersion="_s}
                                   << u"Version can not be null or longer than 8 characters!"_s << u"txtVersion"_s;

    QTest::newRow("start bank empty, before banks")
        << tvLogo << QStringList{u"txtStartBank="_s, u"txtBankNum="_s} << u"Start bank must be a number!"_s
        << u"txtStartBank"_s;
    QTest::newRow("start bank 256") << tvLogo << QStringList{u"txtStartBank=256"_s}
                                    << u"Data Start Bank can not larger than 255!"_s << u"txtStartBank"_s;
    QTest::newRow("start bank 255") << tvLogo << QStringList{u"txtStartBank=255"_s} << QString() << QString();
    QTest::newRow("banks empty, before offset")
        << tvLogo << QStringList{u"txtBankNum="_s, u"txtBankOffset="_s} << u"Bank number must be a number!"_s
        << u"txtBankNum"_s;
    QTest::newRow("database banks 1") << database << QStringList{u"txtBankNum=1"_s} << dbBanks << u"txtBankNum"_s;
    QTest::newRow("database banks 2") << database << QStringList{u"txtBankNum=2"_s} << QString() << QString();
    QTest::newRow("database banks 255") << database << QStringList{u"txtBankNum=255"_s} << QString() << QString();
    QTest::newRow("database banks 256") << database << QStringList{u"txtBankNum=256"_s} << dbBanks << u"txtBankNum"_s;
    QTest::newRow("default database banks 0")
        << defaultDatabase << QStringList{u"txtBankNum=0"_s} << shareBanks << u"txtBankNum"_s;
    QTest::newRow("default database banks 1")
        << defaultDatabase << QStringList{u"txtBankNum=1"_s} << QString() << QString();
    QTest::newRow("logo banks 1") << tvLogo << QStringList{u"txtBankNum=1"_s} << QString() << QString();
    QTest::newRow("logo banks 256") << tvLogo << QStringList{u"txtBankNum=256"_s} << shareBanks << u"txtBankNum"_s;
    // A bank count of 0 passes for wallpaper, whose bank box the wizard locks.
    QTest::newRow("wallpaper banks unchecked") << wallpaper << QStringList{u"txtBankNum=0"_s} << QString()
                                               << QString();
    QTest::newRow("offset empty, before version")
        << tvLogo << QStringList{u"txtBankOffset="_s, u"txtDBVer="_s} << u"Bank offset must be a number!"_s
        << u"txtBankOffset"_s;
    QTest::newRow("version empty") << database << QStringList{u"txtDBVer="_s}
                                   << u"Database version must be a number!"_s << u"txtDBVer"_s;
    QTest::newRow("version 256") << database << QStringList{u"txtDBVer=256"_s}
                                 << u"DB Version must smaller than 255!"_s << u"txtDBVer"_s;
    QTest::newRow("version 255") << database << QStringList{u"txtDBVer=255"_s} << QString() << QString();
}

// Applies the header edits on frmInfo, then the set-up edits on frmInfo2. If the header is
// refused, the set-up edits are never made and Finish is never pressed.
void TestWizards::newWizardChecks()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, edits);
    QFETCH(QString, message);
    QFETCH(QString, box);
    ScriptedPrompt prompt;
    frmNew wizard(prompt, m_receiver);
    show(wizard);

    for (const QString &option : options)
        choose(&wizard, option);
    // Chooses the kind and goes to frmInfo.
    press(&wizard, u"cmdOK"_s);
    setBoxes(&wizard, edits, true);
    press(&wizard, u"cmdOK"_s);
    // Reaching frmInfo2 means the header passed. If it was refused, the wizard is still on
    // frmInfo.
    if (shownPage(&wizard) == u"frmInfo2"_s) {
        setBoxes(&wizard, edits, false);
        press(&wizard, u"cmdOK"_s);
    }

    if (message.isEmpty()) {
        QCOMPARE(prompt.texts(), QStringList());
        QVERIFY(!wizard.isVisible());
        QVERIFY(!wizard.m_bCancel);
    } else {
        // The page to stay on is decided by which list the box belongs to.
        verifyRefused(prompt, &wizard, message, kHeaderBoxes.contains(box) ? u"frmInfo"_s : u"frmInfo2"_s, box);
        // A refused Finish must not clear the cancelled flag.
        QVERIFY(wizard.m_bCancel);
    }
}

// The database kinds pass through frmDatabase with their own option preselected. The picture kinds
// go straight from frmInfo to frmInfo2.
void TestWizards::saveAsPageFlow_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("preselected"); // "" when the database page is skipped

    QTest::newRow("database") << 13 << u"optSaveDb"_s;
    QTest::newRow("default database") << 8 << u"optSaveDefDb"_s;
    QTest::newRow("wallpaper") << 4 << QString();
    QTest::newRow("radio logo") << 7 << QString();
}

void TestWizards::saveAsPageFlow()
{
    QFETCH(int, fileType);
    QFETCH(QString, preselected);
    ScriptedPrompt prompt;
    frmSaveAs wizard(prompt, m_receiver);
    auto *previous = child<QPushButton>(&wizard, u"cmdPrevious"_s);
    auto *next = child<QPushButton>(&wizard, u"cmdOK"_s);
    // setUpFor refuses an unknown file type and accepts the real one, storing it in m_filetype.
    // This happens before the dialog is shown.
    QVERIFY(!wizard.setUpFor(99));
    QVERIFY(wizard.setUpFor(fileType));
    QCOMPARE(wizard.m_filetype, fileType);
    show(wizard);

    QCOMPARE(wizard.windowTitle(), u"Save As Wizard"_s);
    QVERIFY(wizard.m_Cancel);
    // Save As has no file type page: it opens on frmInfo with Previous disabled.
    QCOMPARE(shownPage(&wizard), u"frmInfo"_s);
    QVERIFY(!previous->isEnabled());
    QCOMPARE(next->text(), u">>Next"_s);

    press(&wizard, u"cmdOK"_s);
    if (!preselected.isEmpty()) {
        QCOMPARE(shownPage(&wizard), u"frmDatabase"_s);
        QVERIFY(child<QRadioButton>(&wizard, preselected)->isChecked());
        QVERIFY(previous->isEnabled());
        QCOMPARE(next->text(), u">>Next"_s);
        press(&wizard, u"cmdOK"_s);
    }
    QCOMPARE(shownPage(&wizard), u"frmInfo2"_s);
    QVERIFY(previous->isEnabled());
    QCOMPARE(next->text(), u"Finish"_s);

    // Going back retraces the same pages in reverse, including the database page when there was
    // one.
    press(&wizard, u"cmdPrevious"_s);
    QCOMPARE(next->text(), u">>Next"_s);
    if (!preselected.isEmpty()) {
        QCOMPARE(shownPage(&wizard), u"frmDatabase"_s);
        QVERIFY(previous->isEnabled());
        press(&wizard, u"cmdPrevious"_s);
    }
    QCOMPARE(shownPage(&wizard), u"frmInfo"_s);
    QVERIFY(!previous->isEnabled());
    QVERIFY(prompt.messages().isEmpty());
}

// Save As expects a DVB-S system type at first for every kind. Choosing the other database option
// on frmDatabase swaps in that kind's values. For example, turning a database into a default
// database gives 40, 65536, [0], 2 and unchecked backup.
void TestWizards::saveAsSetsUpEachKind_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("choice"); // option on the database page, "" to keep the one offered
    QTest::addColumn<QStringList>("shown"); // system type, start, offset, DB version, banks, backup
    QTest::addColumn<int>("savedType");

    // The wallpaper row expects a locked bank count of 1, not the receiver's 3.
    QTest::newRow("wallpaper") << 4 << QString()
                               << QStringList{u"DVB-S"_s, u"38"_s, u"[0]"_s, u"[0]"_s, u"[1]"_s, u"[unchecked]"_s}
                               << 4;
    QTest::newRow("power-on logo") << 5 << QString()
                                   << QStringList{u"DVB-S"_s, u"40"_s, u"256"_s, u"[0]"_s, u"2"_s, u"[unchecked]"_s}
                                   << 5;
    QTest::newRow("TV logo") << 6 << QString()
                             << QStringList{u"DVB-S"_s, u"40"_s, u"32768"_s, u"[0]"_s, u"2"_s, u"[unchecked]"_s} << 6;
    QTest::newRow("radio logo") << 7 << QString()
                                << QStringList{u"DVB-S"_s, u"40"_s, u"49152"_s, u"[0]"_s, u"2"_s, u"[unchecked]"_s}
                                << 7;
    QTest::newRow("database kept") << 13 << QString()
                                   << QStringList{u"[DVB-S]"_s, u"43"_s, u"[0]"_s, u"7"_s, u"4"_s, u"checked"_s} << 13;
    QTest::newRow("database to default database")
        << 13 << u"optSaveDefDb"_s
        << QStringList{u"[DVB-S]"_s, u"40"_s, u"65536"_s, u"[0]"_s, u"2"_s, u"[unchecked]"_s} << 8;
    QTest::newRow("default database kept")
        << 8 << QString() << QStringList{u"[DVB-S]"_s, u"40"_s, u"65536"_s, u"[0]"_s, u"2"_s, u"[unchecked]"_s} << 8;
    QTest::newRow("default database to database")
        << 8 << u"optSaveDb"_s << QStringList{u"[DVB-S]"_s, u"43"_s, u"[0]"_s, u"7"_s, u"4"_s, u"checked"_s} << 13;
}

// Checks the header texts and the first system type, moves through the optional database page, and
// compares the set-up page. When the system type is editable it picks DVB-C, then checks every
// value Finish stored.
void TestWizards::saveAsSetsUpEachKind()
{
    QFETCH(int, fileType);
    QFETCH(QString, choice);
    QFETCH(QStringList, shown);
    QFETCH(int, savedType);
    ScriptedPrompt prompt;
    frmSaveAs wizard(prompt, m_receiver);
    QVERIFY(wizard.setUpFor(fileType));
    show(wizard);

    QCOMPARE(looks(&wizard, u"txtVenderName"_s), u"quillmar"_s);
    QCOMPARE(looks(&wizard, u"txtChipType"_s), u"731"_s);
    QCOMPARE(looks(&wizard, u"txtProductModel"_s), u"pelorine"_s);
    QCOMPARE(looks(&wizard, u"txtVersion"_s), u"0.01a"_s);
    // Pictures may be for another system; the user picks it here.
    auto *sysType = child<QComboBox>(&wizard, u"cmbSysType"_s);
    QCOMPARE(sysType->currentText(), u"DVB-S"_s);
    press(&wizard, u"cmdOK"_s);
    // An empty choice keeps the option frmDatabase preselects.
    if (!choice.isEmpty())
        choose(&wizard, choice);
    // Picture kinds are already on frmInfo2 here.
    if (shownPage(&wizard) == u"frmDatabase"_s)
        press(&wizard, u"cmdOK"_s);
    QCOMPARE(looksOfSetUp(&wizard), shown);
    // Only kinds that allow it get the third system type, so 1050 expects m_dbtype 2 for those and
    // 0 otherwise.
    if (sysType->isEnabled())
        sysType->setCurrentIndex(2);

    press(&wizard, u"cmdOK"_s);
    QVERIFY(prompt.messages().isEmpty());
    QVERIFY(!wizard.isVisible());
    QVERIFY(!wizard.m_Cancel);
    QCOMPARE(wizard.m_filetype, savedType);
    QCOMPARE(wizard.m_vender, u"quillmar"_s);
    QCOMPARE(wizard.m_chip, u"731"_s);
    QCOMPARE(wizard.m_productmodel, u"pelorine"_s);
    QCOMPARE(wizard.m_version, u"0.01a"_s);
    QCOMPARE(wizard.m_dbtype, sysType->isEnabled() ? 2 : 0);
    QCOMPARE(wizard.m_startbank, numberShown(shown[1]));
    QCOMPARE(wizard.m_Offset, numberShown(shown[2]));
    QCOMPARE(wizard.m_dbversion, numberShown(shown[3]));
    QCOMPARE(wizard.m_BankNum, numberShown(shown[4]));
    QCOMPARE(wizard.m_DBBackup, shown[5] == u"checked"_s ? 1 : 0);
}

// Save As words its warnings differently from the Create wizard and checks in another order. The
// offset and DB version are checked before the start bank, and the start bank before the bank
// count. For database kinds the bank range follows the option finally chosen: a database saved as
// a default database accepts 1 bank.
void TestWizards::saveAsChecks_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("box");

    const QString dbBanks = u"The DB Number must less than 256 and larger than 1!"_s;
    const QString shareBanks = u"The Share Bank Number must less than 256 and larger than 0!"_s;

    QTest::newRow("vendor 17") << 6 << QString() << QStringList{u"txtVenderName="_s + u"v"_s.repeated(17)}
                               << u"The Vender Name can not be null or longer than 16 characters!"_s
                               << u"txtVenderName"_s;
    QTest::newRow("chip empty, before model")
        << 6 << QString() << QStringList{u"txtChipType="_s, u"txtProductModel="_s}
        << u"The Chip Name can not be null or longer than 8 characters!"_s << u"txtChipType"_s;
    QTest::newRow("model empty") << 6 << QString() << QStringList{u"txtProductModel="_s}
                                 << u"The Product Model can not be null or longer than 16 characters!"_s
                                 << u"txtProductModel"_s;
    QTest::newRow("version 9") << 6 << QString() << QStringList{u"txtVersion=123456789"_s}
                               << u"The Software Version can not be null or longer than 8 characters!"_s
                               << u"txtVersion"_s;

    QTest::newRow("offset empty, before start bank")
        << 6 << QString() << QStringList{u"txtBankOffset="_s, u"txtStartBank="_s}
        << u"The bank offset must be a number!"_s << u"txtBankOffset"_s;
    QTest::newRow("version empty, before start bank")
        << 13 << QString() << QStringList{u"txtDBVer="_s, u"txtStartBank="_s}
        << u"The Database Version must be a number!"_s << u"txtDBVer"_s;
    QTest::newRow("version 256") << 13 << QString() << QStringList{u"txtDBVer=256"_s}
                                 << u"The Database Version must less than 256!"_s << u"txtDBVer"_s;
    QTest::newRow("version 255") << 13 << QString() << QStringList{u"txtDBVer=255"_s} << QString() << QString();
    QTest::newRow("start bank empty, before banks")
        << 13 << QString() << QStringList{u"txtStartBank="_s, u"txtBankNum=1"_s}
        << u"The Start Bank must be a number!"_s << u"txtStartBank"_s;
    QTest::newRow("start bank 256") << 6 << QString() << QStringList{u"txtStartBank=256"_s}
                                    << u"The Start Bank must!"_s << u"txtStartBank"_s;
    QTest::newRow("start bank 255") << 6 << QString() << QStringList{u"txtStartBank=255"_s} << QString() << QString();
    QTest::newRow("database banks 1") << 13 << QString() << QStringList{u"txtBankNum=1"_s} << dbBanks
                                      << u"txtBankNum"_s;
    QTest::newRow("database banks 2") << 13 << QString() << QStringList{u"txtBankNum=2"_s} << QString() << QString();
    QTest::newRow("database banks 255") << 13 << QString() << QStringList{u"txtBankNum=255"_s} << QString()
                                        << QString();
    // An empty bank count is refused with the same range message, for database and share areas
    // alike.
    QTest::newRow("database banks empty") << 13 << QString() << QStringList{u"txtBankNum="_s} << dbBanks
                                          << u"txtBankNum"_s;
    QTest::newRow("saved as default database, banks 1")
        << 13 << u"optSaveDefDb"_s << QStringList{u"txtBankNum=1"_s} << QString() << QString();
    QTest::newRow("default database banks 0") << 8 << QString() << QStringList{u"txtBankNum=0"_s} << shareBanks
                                              << u"txtBankNum"_s;
    QTest::newRow("logo banks 1") << 5 << QString() << QStringList{u"txtBankNum=1"_s} << QString() << QString();
    QTest::newRow("logo banks 256") << 5 << QString() << QStringList{u"txtBankNum=256"_s} << shareBanks
                                    << u"txtBankNum"_s;
    QTest::newRow("logo banks empty") << 7 << QString() << QStringList{u"txtBankNum="_s} << shareBanks
                                      << u"txtBankNum"_s;
}

// The same scheme as newWizardChecks, except that it starts on frmInfo and may pass through
// frmDatabase before the set-up edits.
void TestWizards::saveAsChecks()
{
    QFETCH(int, fileType);
    QFETCH(QString, choice);
    QFETCH(QStringList, edits);
    QFETCH(QString, message);
    QFETCH(QString, box);
    ScriptedPrompt prompt;
    frmSaveAs wizard(prompt, m_receiver);
    QVERIFY(wizard.setUpFor(fileType));
    show(wizard);

    setBoxes(&wizard, edits, true);
    press(&wizard, u"cmdOK"_s);
    if (!choice.isEmpty())
        choose(&wizard, choice);
    if (shownPage(&wizard) == u"frmDatabase"_s)
        press(&wizard, u"cmdOK"_s);
    // Skipped when the header was refused and the wizard is still on frmInfo.
    if (shownPage(&wizard) == u"frmInfo2"_s) {
        setBoxes(&wizard, edits, false);
        press(&wizard, u"cmdOK"_s);
    }

    if (message.isEmpty()) {
        QCOMPARE(prompt.texts(), QStringList());
        QVERIFY(!wizard.isVisible());
        QVERIFY(!wizard.m_Cancel);
    } else {
        verifyRefused(prompt, &wizard, message, kHeaderBoxes.contains(box) ? u"frmInfo"_s : u"frmInfo2"_s, box);
        QVERIFY(wizard.m_Cancel);
    }
}

// The offset box is checked when the focus leaves it, by its length in characters, not its value.
// "000256" passes and Tab moves on to the bank count. "0000256", the same number in seven
// characters, warns and keeps the focus. Leaving by Cancel closes without that warning.
void TestWizards::saveAsLongOffsetOnLeaving_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byCancel");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("focus");

    QTest::newRow("six characters") << u"000256"_s << false << QStringList() << u"txtBankNum"_s;
    QTest::newRow("seven characters")
        << u"0000256"_s << false << QStringList{u"Offset value is too big!"_s} << u"txtBankOffset"_s;
    QTest::newRow("seven characters, then Cancel") << u"0000256"_s << true << QStringList() << u"cmdCancel"_s;
}

void TestWizards::saveAsLongOffsetOnLeaving()
{
    QFETCH(QString, typed);
    QFETCH(bool, byCancel);
    QFETCH(QStringList, messages);
    QFETCH(QString, focus);
    ScriptedPrompt prompt;
    frmSaveAs wizard(prompt, m_receiver);
    // Type 5, the power-on logo, has an editable offset and no database page, so one Next reaches
    // the set-up page.
    QVERIFY(wizard.setUpFor(5));
    show(wizard);
    press(&wizard, u"cmdOK"_s);

    auto *offset = child<QLineEdit>(&wizard, u"txtBankOffset"_s);
    offset->setFocus();
    offset->clear();
    QTest::keyClicks(offset, typed);
    QCOMPARE(offset->text(), typed);
    if (byCancel) {
        press(&wizard, u"cmdCancel"_s);
        QVERIFY(wizard.m_Cancel);
        QVERIFY(!wizard.isVisible());
    } else {
        QTest::keyClick(offset, Qt::Key_Tab); // the Database Version box between is disabled
        QCOMPARE(focused(&wizard), focus);
    }
    QCOMPARE(prompt.texts(), messages);
    // This message has no icon, unlike the warnings of refused Next or Finish.
    if (!messages.isEmpty())
        QCOMPARE(prompt.messages().first().icon, prompt::Icon::None);
}

void TestWizards::withoutReceiverNextRefuses_data()
{
    QTest::addColumn<bool>("saveAs");
    QTest::addColumn<QString>("message");
    QTest::newRow("create") << false << u"Vender Name can not be null or longer than 16 characters!"_s;
    QTest::newRow("save as") << true << u"The Vender Name can not be null or longer than 16 characters!"_s;
}

// With an empty receiver, all four header boxes start empty, and the first Next that checks them
// stops at the vendor name.
void TestWizards::withoutReceiverNextRefuses()
{
    QFETCH(bool, saveAs);
    QFETCH(QString, message);
    m_receiver = STBInfo{};
    ScriptedPrompt prompt;
    std::unique_ptr<QDialog> wizard;
    if (saveAs) {
        auto saveAsWizard = std::make_unique<frmSaveAs>(prompt, m_receiver);
        // Save As is set up as a database so that it has pages to go through.
        QVERIFY(saveAsWizard->setUpFor(13));
        wizard = std::move(saveAsWizard);
    } else {
        wizard = std::make_unique<frmNew>(prompt, m_receiver);
    }
    show(*wizard);
    // The Create wizard needs one Next to get from the file type page to frmInfo.
    if (!saveAs)
        press(wizard.get(), u"cmdOK"_s);

    for (const QString &name : kHeaderBoxes)
        QCOMPARE(looks(wizard.get(), name), QString());
    press(wizard.get(), u"cmdOK"_s);
    verifyRefused(prompt, wizard.get(), message, u"frmInfo"_s, u"txtVenderName"_s);
}

void TestWizards::cancelLeavesCancelled_data()
{
    QTest::addColumn<bool>("saveAs");
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("create, Cancel") << false << false;
    QTest::newRow("create, Escape") << false << true;
    QTest::newRow("save as, Cancel") << true << false;
    QTest::newRow("save as, Escape") << true << true;
}

void TestWizards::cancelLeavesCancelled()
{
    QFETCH(bool, saveAs);
    QFETCH(bool, byEscape);
    ScriptedPrompt prompt;
    frmNew create(prompt, m_receiver);
    frmSaveAs save(prompt, m_receiver);
    QVERIFY(save.setUpFor(13));
    // Both wizards are built in every row, and only the one the row names is shown and cancelled.
    QDialog &wizard = saveAs ? static_cast<QDialog &>(save) : create;
    show(wizard);
    // Cancelling on the last page, where Finish would have succeeded.
    while (shownPage(&wizard) != u"frmInfo2"_s)
        press(&wizard, u"cmdOK"_s);

    if (byEscape)
        QTest::keyClick(&wizard, Qt::Key_Escape);
    else
        press(&wizard, u"cmdCancel"_s);
    QVERIFY(!wizard.isVisible());
    // Cancel and Escape both end the dialog as rejected, with no message.
    QCOMPARE(wizard.result(), int(QDialog::Rejected));
    QVERIFY(prompt.messages().isEmpty());
    if (saveAs) {
        QVERIFY(save.m_Cancel);
    } else {
        QVERIFY(create.m_bCancel);
        // After cancelling, newFileInfo stays at its defaults, a file type of 0 and an empty
        // vendor, even though the pages held valid values.
        QCOMPARE(create.newFileInfo().fileType, 0);
        QCOMPARE(create.newFileInfo().vendorName, QString());
    }
}

// Typing into a number box is held in range keystroke by keystroke: a key that would make the text
// invalid is dropped. For example, with "25" and the cursor at 1, "9" would give "295" and is
// dropped, while "1" gives "215", leaving the cursor at 2. The offset box takes 131070 but not
// 131071. A value the wizard itself set above that limit stays, and only typing is refused.
void TestWizards::typingKeepsNumbersInRange_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("before"); // set by the wizard, not typed
    QTest::addColumn<int>("cursor");     // where typing starts, -1 at the end
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("cursorAfter");

    const QStringList tvLogo{u"optLogo"_s, u"optTV"_s};
    const QStringList database{u"optDatabase"_s};
    QTest::newRow("start bank 255") << tvLogo << u"txtStartBank"_s << QString() << -1 << u"255"_s << u"255"_s << 3;
    QTest::newRow("start bank 256") << tvLogo << u"txtStartBank"_s << QString() << -1 << u"256"_s << u"25"_s << 2;
    // Letters, the minus sign and the space are dropped, leaving "12".
    QTest::newRow("letters") << tvLogo << u"txtStartBank"_s << QString() << -1 << u"1a-2 "_s << u"12"_s << 2;
    QTest::newRow("digit too many in the middle")
        << tvLogo << u"txtStartBank"_s << u"25"_s << 1 << u"91"_s << u"215"_s << 2;
    // Two backspaces empty "40" completely. An empty box is allowed while typing and is only
    // refused later, by the checks on Next or Finish.
    QTest::newRow("emptied") << tvLogo << u"txtStartBank"_s << u"40"_s << -1 << u"\b\b"_s << QString() << 0;
    QTest::newRow("banks 300") << tvLogo << u"txtBankNum"_s << QString() << -1 << u"300"_s << u"30"_s << 2;
    QTest::newRow("version 256") << database << u"txtDBVer"_s << QString() << -1 << u"256"_s << u"25"_s << 2;
    QTest::newRow("offset 131070") << tvLogo << u"txtBankOffset"_s << QString() << -1 << u"131070"_s << u"131070"_s
                                   << 6;
    QTest::newRow("offset 131071") << tvLogo << u"txtBankOffset"_s << QString() << -1 << u"131071"_s << u"13107"_s
                                   << 5;
    QTest::newRow("wizard's own value above the limit stays")
        << tvLogo << u"txtBankOffset"_s << u"200000"_s << -1 << u"1"_s << u"200000"_s << 6;
}

// Chooses the kind, goes to frmInfo2, puts the row's starting text in the box as the wizard would,
// and types from the given cursor position.
void TestWizards::typingKeepsNumbersInRange()
{
    QFETCH(QStringList, options);
    QFETCH(QString, box);
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    QFETCH(int, cursorAfter);
    ScriptedPrompt prompt;
    frmNew wizard(prompt, m_receiver);
    show(wizard);
    for (const QString &option : options)
        choose(&wizard, option);
    press(&wizard, u"cmdOK"_s);
    press(&wizard, u"cmdOK"_s);

    auto *edit = child<QLineEdit>(&wizard, box);
    QVERIFY(edit->isEnabled());
    // setText stands for a value the wizard set. It is not typed, so it is not held to the typing
    // limits.
    edit->setText(before);
    edit->setFocus();
    // A cursor of -1 means the end of the starting text.
    edit->setCursorPosition(cursor < 0 ? int(before.size()) : cursor);
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), after);
    QCOMPARE(edit->cursorPosition(), cursorAfter);
}

QTEST_MAIN(TestWizards)
#include "test_wizards.moc"
