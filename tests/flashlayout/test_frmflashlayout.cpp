// SPDX-License-Identifier: GPL-3.0-or-later
#include "flashlayout/flashconfig.h"
#include "flashlayout/ui/frmflashlayout.h"
#include "container/layoutkeys.h"
#include "platform/privateprofile.h"
#include "scriptedfilechooser.h"
#include "scriptedprompt.h"
#include "state/documentstate.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using testsupport::child;

using Edits = QList<std::pair<QString, QString>>; // box name, text typed into it

namespace {

// The controls of the layout keys, in key order.
const QStringList kControls{
    u"cmbSysType"_s,        u"txtVender"_s,         u"txtChipType"_s,     u"txtProductModel"_s, u"txtVersion"_s,
    u"txtTotalFlashBank"_s, u"txtDBStart"_s,        u"txtDBBankNum"_s,    u"txtDBVer"_s,        u"chkBackup"_s,
    u"txtShareBankStart"_s, u"txtShareBankNum"_s,   u"txtPOOffset"_s,     u"txtTVOffset"_s,     u"txtRDOffset"_s,
    u"txtDFDBOffset"_s,     u"txtLoaderStart"_s,    u"txtLoaderNum"_s,    u"txtApp1Start"_s,    u"txtApp1Num"_s,
    u"txtApp2Start"_s,      u"txtApp2Num"_s,        u"txtWpStart"_s,      u"txtWpNum"_s,        u"txtCAStart"_s,
    u"txtCANum"_s};

// Tests the flash layout dialog by driving its widgets the way a user would: it builds a
// frmFlashLayout over a LinkState, a scripted prompt and a scripted file chooser, types into
// boxes, clicks buttons, and then checks enabled states, texts, m_link.stbInfo and the layout file
// on disk. init() resets the Config folder, the link (to an unlinked default receiver with no
// current file), the prompt and the chooser before each test. layoutFile() makes a current file
// that also holds an unrelated section, so tests can check that a rewrite keeps it. File choices
// must be queued with chooseNext() before Load or Save As is clicked, and prompt texts are read
// after the clicks.
QLineEdit *box(QWidget *dialog, const QString &name)
{
    return child<QLineEdit>(dialog, name);
}

QPushButton *button(QWidget *dialog, const QString &name)
{
    return child<QPushButton>(dialog, name);
}

// Sends a real mouse press and release, so the button's clicked handling runs as it does for a
// user rather than being called directly.
void click(QWidget *dialog, const QString &name)
{
    QTest::mouseClick(button(dialog, name), Qt::LeftButton);
}

// Replaces a box's text keystroke by keystroke, as the user would.
void retype(QWidget *dialog, const QString &name, const QString &text)
{
    // Selecting all and pressing Backspace empties the box through key events, so whatever the
    // dialog does on each edit runs for the deletion as well as for each typed character.
    QLineEdit *edit = box(dialog, name);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    // keyClicks() can only type Latin-1.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Applies the edits in list order, so checks that depend on several boxes only happen once a
// button is pressed with all of them filled.
void retype(QWidget *dialog, const Edits &edits)
{
    for (const auto &[name, text] : edits)
        retype(dialog, name, text);
}

// Reads the CA bank start straight from the file rather than through the dialog, and gives
// "<missing>" when the key is absent, so a written value can be told from a missing one.
QString caStartIn(const QString &path)
{
    return profile::readString(path, u"Other Flash Bank"_s, u"CA Bank Start"_s, u"<missing>"_s);
}

} // namespace

// Each slot builds its own dialog on the stack from m_prompt, the chooser, m_link and the Config
// folder; the dialog changes m_link itself, which the tests check after the clicks.
class TestFrmFlashLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void opening_data();
    void opening();
    void fillShowsTheLayout();
    void liveChecks_data();
    void liveChecks();
    void listAndCheckBoxEnableApply();
    void refusedLayout_data();
    void refusedLayout();
    void applyWritesTheCurrentFile();
    void okAndClose_data();
    void okAndClose();
    void saveAsThenLoad();
    void loadRefused_data();
    void loadRefused();
    void writeFailure_data();
    void writeFailure();

private:
    // The default receiver's layout file in the Config folder, with a section
    // of someone else's.
    QString layoutFile(const QString &name = u"pelorine.ini"_s);

    // Temporary application folders; configFolder() is where layout files are written and where
    // every file request of the dialog must point.
    TempAppPaths m_app;
    // The link the dialog shows and changes, as the window's session holds it.
    LinkState m_link;
    // Records the messages the dialog would show instead of showing them; texts() and messages()
    // are compared after the clicks.
    ScriptedPrompt m_prompt;
    // Hands the dialog the paths queued with chooseNext() in place of a file dialog and records
    // each request; rebuilt in init() so requests from one test never reach the next.
    std::unique_ptr<ScriptedFileChooser> m_chooser;
};

// The Config folder is emptied and recreated so okAndClose can check that no file was written;
// m_link returns to an unlinked default receiver with no current file.
void TestFrmFlashLayout::init()
{
    QDir(m_app.paths().configFolder()).removeRecursively();
    QVERIFY(m_app.paths().createFolders());
    m_link = LinkState{};
    m_link.stbInfo = defaultReceiver();
    m_prompt.clear();
    m_chooser = std::make_unique<ScriptedFileChooser>();
}

// The [Extra] section is written first and SaveFlashConfig then saves into the same file, so tests
// can check that a save keeps sections it does not own; qFatal stops the whole run if the file
// cannot be made.
QString TestFrmFlashLayout::layoutFile(const QString &name)
{
    const QString path = m_app.paths().configFolder() + name;
    testsupport::writeFile(path, "[Extra]\r\nx=1\r\n"_ba);
    if (!SaveFlashConfig(path, defaultReceiver()))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Four starting states; the rows show that an unlinked dialog is editable, Save As needs a layout
// and no link, Apply needs a current file and no link, and a link locks the layout controls.
void TestFrmFlashLayout::opening_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("file");
    QTest::addColumn<bool>("layout"); // m_link.stbInfo holds a layout, else the empty one of a fresh start
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("saveAs");
    QTest::addColumn<bool>("apply");

    QTest::newRow("fresh start") << false << false << false << true << false << false;
    QTest::newRow("current file") << false << true << true << true << true << true;
    QTest::newRow("applied without a file") << false << false << true << true << true << false;
    QTest::newRow("receiver linked") << true << true << true << false << false << false;
}

// m_link is set up for the row before the dialog is built, since the title and control states are
// checked straight after construction.
void TestFrmFlashLayout::opening()
{
    QFETCH(bool, linked);
    QFETCH(bool, file);
    QFETCH(bool, layout);
    QFETCH(bool, editable);
    QFETCH(bool, saveAs);
    QFETCH(bool, apply);
    m_link.bLinked = linked;
    if (file)
        m_link.strConfigFile = layoutFile();
    if (!layout)
        m_link.stbInfo = STBInfo{};

    frmFlashLayout dialog(m_prompt, *m_chooser, m_link, m_app.paths().configFolder());
    QCOMPARE(dialog.windowTitle(),
             file ? m_link.strConfigFile + u" - Flash Configuration"_s : u"Flash Configuration"_s);
    // Every layout control shares one enabled state; the control's name is the failure message so
    // a failure says which one.
    for (const QString &name : kControls)
        QVERIFY2(child<QWidget>(&dialog, name)->isEnabled() == editable, qPrintable(name));
    // The hex displays stay read-only in each of the four states.
    for (const QString &name : {u"txtPowerOnHex"_s, u"txtTVHex"_s, u"txtRDHex"_s, u"txtDFDBHex"_s})
        QVERIFY(!box(&dialog, name)->isEnabled());
    QCOMPARE(button(&dialog, u"cmdLoad"_s)->isEnabled(), !linked);
    QCOMPARE(button(&dialog, u"cmdSaveAs"_s)->isEnabled(), saveAs);
    QCOMPARE(button(&dialog, u"cmdApply"_s)->isEnabled(), apply);
    QVERIFY(button(&dialog, u"cmdOK"_s)->isEnabled());
    // Cancel is hidden in each state; the dialog is ended by OK or the window's close box.
    QVERIFY(button(&dialog, u"cmdCancel"_s)->isHidden());
}

// Three keys are set through setLayoutValue before the dialog opens; each control must then show
// the stored value, the combo by its text and the check box by its state.
void TestFrmFlashLayout::fillShowsTheLayout()
{
    using namespace layoutkey;
    for (const auto &[key, value] : {std::pair{SystemType, u"2"_s}, std::pair{BackupFlag, u"0"_s},
                                     std::pair{PowerOnLogoOffset, u"131070"_s}})
        QVERIFY(setLayoutValue(m_link.stbInfo, key, value));

    frmFlashLayout dialog(m_prompt, *m_chooser, m_link, m_app.paths().configFolder());
    // System type 2 is shown as "DVB-C" in the combo.
    QCOMPARE(child<QComboBox>(&dialog, u"cmbSysType"_s)->currentText(), u"DVB-C"_s);
    QVERIFY(!child<QCheckBox>(&dialog, u"chkBackup"_s)->isChecked());
    // kControls is in key order, so a key indexes its control directly; the combo and the check
    // box are skipped since they have no text to compare.
    for (qsizetype key = 0; key < Count; ++key)
        if (key != SystemType && key != BackupFlag)
            QCOMPARE(box(&dialog, kControls[key])->text(), layoutValue(m_link.stbInfo, key));
    // 131070 in hex is 0x1FFFE; the other three displays show the default receiver's offsets, the
    // last being 0x10000, that is 65536.
    QCOMPARE(box(&dialog, u"txtPowerOnHex"_s)->text(), u"0x1FFFE"_s);
    QCOMPARE(box(&dialog, u"txtTVHex"_s)->text(), u"0x8000"_s);
    QCOMPARE(box(&dialog, u"txtRDHex"_s)->text(), u"0xC000"_s);
    QCOMPARE(box(&dialog, u"txtDFDBHex"_s)->text(), u"0x10000"_s);
}

// Each row types into one emptied box and gives what the box ends up holding, its hex display, and
// whether Apply comes on; shown text shorter than typed means keystrokes were refused.
void TestFrmFlashLayout::liveChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed"); // into the emptied box
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("hexBox"); // the display beside it, if any
    QTest::addColumn<QString>("hex");
    QTest::addColumn<bool>("apply");

    QTest::newRow("largest offset") << u"txtPOOffset"_s << u"131070"_s << u"131070"_s << u"txtPowerOnHex"_s
                                    << u"0x1FFFE"_s << true;
    // Typing 1, 3, 1, 0, 7, 0 reaches the largest offset 131070; the last 0 would make 1310700, so
    // that keystroke is refused and the display keeps 0x1FFFE.
    QTest::newRow("offset one digit more") << u"txtPOOffset"_s << u"1310700"_s << u"131070"_s << u"txtPowerOnHex"_s
                                           << u"0x1FFFE"_s << true;
    QTest::newRow("offset past one bank") << u"txtDFDBOffset"_s << u"65536"_s << u"65536"_s << u"txtDFDBHex"_s
                                          << u"0x10000"_s << true;
    // The display keeps the last value: the default receiver's 0x8000.
    QTest::newRow("emptied offset") << u"txtTVOffset"_s << u""_s << u""_s << u"txtTVHex"_s << u"0x8000"_s << false;
    // An emptied number box without a display leaves Apply off, as the emptied offset does.
    QTest::newRow("emptied bank") << u"txtCAStart"_s << u""_s << u""_s << QString() << QString() << false;
    QTest::newRow("bank 255") << u"txtTotalFlashBank"_s << u"255"_s << u"255"_s << QString() << QString() << true;
    // Typing 2, 5, 6: 256 would exceed 255, so the 6 is refused and 25 stays; the change still
    // turns Apply on.
    QTest::newRow("bank 256") << u"txtTotalFlashBank"_s << u"256"_s << u"25"_s << QString() << QString() << true;
    // Letters, the minus sign and the point are dropped from a number, leaving 12.
    QTest::newRow("letters and signs") << u"txtDBVer"_s << u"-1a2."_s << u"12"_s << QString() << QString() << true;
    // Vendor and model keep 16 characters, chip type and version 8; the typed character past the
    // limit is refused.
    QTest::newRow("vendor of 17") << u"txtVender"_s << u"abcdefghijklmnopq"_s << u"abcdefghijklmnop"_s << QString()
                                  << QString() << true;
    QTest::newRow("chip of 9") << u"txtChipType"_s << u"123456789"_s << u"12345678"_s << QString() << QString() << true;
    QTest::newRow("model of 17") << u"txtProductModel"_s << u"abcdefghijklmnopq"_s << u"abcdefghijklmnop"_s
                                 << QString() << QString() << true;
    QTest::newRow("version of 9") << u"txtVersion"_s << u"123456789"_s << u"12345678"_s << QString() << QString()
                                  << true;
    // The layout file is Windows-1252: it would keep '?' for the omega.
    QTest::newRow("character a file cannot keep") << u"txtVender"_s << u"a\u03a9b\u00e9"_s << u"ab\u00e9"_s
                                                  << QString() << QString() << true;
    // Unlike an emptied number, an emptied vendor turns Apply on; a blank vendor is refused later,
    // when Apply or OK is pressed, as refusedLayout shows.
    QTest::newRow("emptied vendor") << u"txtVender"_s << u""_s << u""_s << QString() << QString() << true;
}

void TestFrmFlashLayout::liveChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, hexBox);
    QFETCH(QString, hex);
    QFETCH(bool, apply);

    frmFlashLayout dialog(m_prompt, *m_chooser, m_link, m_app.paths().configFolder()); // no file: Apply starts disabled
    dialog.show();
    retype(&dialog, name, typed);
    QCOMPARE(box(&dialog, name)->text(), shown);
    // Rows without a display pass a null hexBox, which skips this check.
    if (!hexBox.isNull())
        QCOMPARE(box(&dialog, hexBox)->text(), hex);
    QCOMPARE(button(&dialog, u"cmdApply"_s)->isEnabled(), apply);
}

// The combo and the check box turn Apply on without any typing; with no current file, Apply only
// writes the change into m_link.stbInfo, where combo index 1 becomes systemType 1.
void TestFrmFlashLayout::listAndCheckBoxEnableApply()
{
    frmFlashLayout dialog(m_prompt, *m_chooser, m_link, m_app.paths().configFolder());
    child<QComboBox>(&dialog, u"cmbSysType"_s)->setCurrentIndex(1);
    QVERIFY(button(&dialog, u"cmdApply"_s)->isEnabled());
    click(&dialog, u"cmdApply"_s);
    QCOMPARE(m_link.stbInfo.systemType, 1);

    QTest::mouseClick(child<QCheckBox>(&dialog, u"chkBackup"_s), Qt::LeftButton);
    QVERIFY(button(&dialog, u"cmdApply"_s)->isEnabled());
    click(&dialog, u"cmdApply"_s);
    QCOMPARE(m_link.stbInfo.backupFlag, 0);
}

// Each row gives edits the dialog refuses, the exact warning and the box that must take the focus.
void TestFrmFlashLayout::refusedLayout_data()
{
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    // 190 + 10 already reaches the total of 200, so with the backup bank added the sum passes it.
    QTest::newRow("database and backup bank past the end")
        << Edits{{u"txtTotalFlashBank"_s, u"200"_s}, {u"txtDBStart"_s, u"190"_s}, {u"txtDBBankNum"_s, u"10"_s}}
        << u"Error: DB start bank + DB bank number + Backup Bank > Total flash bank!"_s << u"txtDBStart"_s;
    // App2 at 17 banks pushes the sum of all areas past the default receiver's total; the focus
    // goes to the total, not to the edited box.
    QTest::newRow("more banks than there are") << Edits{{u"txtApp2Num"_s, u"17"_s}}
                                               << u"Error: All banks' sum is bigger than total flash bank!"_s
                                               << u"txtTotalFlashBank"_s;
    // Three blanks count as no vendor name.
    QTest::newRow("vendor of blanks") << Edits{{u"txtVender"_s, u"   "_s}} << u"Error: Vender Name can not be null!"_s
                                      << u"txtVender"_s;
}

// Apply and OK are pressed in turn on the same edits; each must warn once, with no title, focus
// the named box, keep the dialog open and leave Apply on.
void TestFrmFlashLayout::refusedLayout()
{
    QFETCH(Edits, edits);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    m_link.strConfigFile = layoutFile();
    // Kept to prove at the end that neither button wrote the file.
    const QByteArray file = testsupport::readFile(m_link.strConfigFile);

    frmFlashLayout dialog(m_prompt, *m_chooser, m_link, m_app.paths().configFolder());
    dialog.show();
    retype(&dialog, edits);
    for (const QString &pressed : {u"cmdApply"_s, u"cmdOK"_s}) {
        // Cleared each round so the check sees only this press's warning.
        m_prompt.clear();
        click(&dialog, pressed);
        QCOMPARE(m_prompt.texts(), QStringList{message});
        QCOMPARE(m_prompt.messages().constFirst().icon, prompt::Icon::Warning);
        QCOMPARE(m_prompt.messages().constFirst().title, QString());
        QCOMPARE(dialog.focusWidget(), box(&dialog, focus));
        QVERIFY(dialog.isVisible());
        QVERIFY(button(&dialog, u"cmdApply"_s)->isEnabled());
    }
    QCOMPARE(m_link.stbInfo.vendorName, defaultReceiver().vendorName);
    QCOMPARE(m_link.stbInfo.totalFlashBanks, defaultReceiver().totalFlashBanks);
    QCOMPARE(m_link.stbInfo.app2Banks, defaultReceiver().app2Banks);
    QCOMPARE(testsupport::readFile(m_link.strConfigFile), file);
}

// With a current file, Apply updates the link and rewrites the file with no message, then turns
// itself off until the next edit.
void TestFrmFlashLayout::applyWritesTheCurrentFile()
{
    m_link.strConfigFile = layoutFile();
    frmFlashLayout dialog(m_prompt, *m_chooser, m_link, m_app.paths().configFolder());
    retype(&dialog, {{u"txtCAStart"_s, u"50"_s}, {u"txtVender"_s, u" acme "_s}});
    click(&dialog, u"cmdApply"_s);

    QCOMPARE(m_prompt.texts(), QStringList());
    QCOMPARE(m_link.stbInfo.caStart, 50);
    QCOMPARE(caStartIn(m_link.strConfigFile), u"50"_s);
    // Stored as the file keeps it, so the layout in use is the one saved.
    QCOMPARE(m_link.stbInfo.vendorName, u"acme"_s);
    // The section layoutFile() planted beside the layout must survive the rewrite.
    QVERIFY(ProfileDocument::load(m_link.strConfigFile).hasKey(u"Extra"_s, u"x"_s));
    QVERIFY(!button(&dialog, u"cmdApply"_s)->isEnabled());
}

// The file starts with CA start 7 while the link holds the default receiver's 42, so "saved" shows
// whether OK rewrote the file: 42 or 50 after a rewrite, 7 when nothing was written.
void TestFrmFlashLayout::okAndClose_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("file");
    QTest::addColumn<QString>("typed"); // into the CA start box; "" none
    QTest::addColumn<bool>("close");    // the window's close box rather than OK
    QTest::addColumn<int>("caStart");   // in m_link.stbInfo afterwards; the default receiver's is 42
    QTest::addColumn<QString>("saved"); // in the file afterwards

    QTest::newRow("OK with a file") << false << true << u"50"_s << false << 50 << u"50"_s;
    QTest::newRow("OK with a file, untouched") << false << true << u""_s << false << 42 << u"42"_s;
    QTest::newRow("OK without a file keeps the edits") << false << false << u"50"_s << false << 50 << QString();
    // The close box and OK while linked leave both the link and the file as they were.
    QTest::newRow("close box") << false << true << u"50"_s << true << 42 << u"7"_s;
    QTest::newRow("OK while linked") << true << true << u""_s << false << 42 << u"7"_s;
}

void TestFrmFlashLayout::okAndClose()
{
    QFETCH(bool, linked);
    QFETCH(bool, file);
    QFETCH(QString, typed);
    QFETCH(bool, close);
    QFETCH(int, caStart);
    QFETCH(QString, saved);
    m_link.bLinked = linked;
    if (file) {
        m_link.strConfigFile = layoutFile();
        // So that a rewrite of the receiver's layout would show.
        QVERIFY(profile::writeString(m_link.strConfigFile, u"Other Flash Bank"_s, u"CA Bank Start"_s, u"7"_s));
    }

    frmFlashLayout dialog(m_prompt, *m_chooser, m_link, m_app.paths().configFolder());
    dialog.show();
    if (!typed.isEmpty())
        retype(&dialog, u"txtCAStart"_s, typed);
    // close() ends the dialog as Rejected and OK as Accepted; neither shows any message.
    if (close)
        dialog.close();
    else
        click(&dialog, u"cmdOK"_s);

    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), close ? QDialog::Rejected : QDialog::Accepted);
    QCOMPARE(m_prompt.texts(), QStringList());
    QCOMPARE(m_link.stbInfo.caStart, caStart);
    if (file)
        QCOMPARE(caStartIn(m_link.strConfigFile), saved);
    else
        QCOMPARE(QDir(m_app.paths().configFolder()).entryList(QDir::Files), QStringList());
}

// Apply puts "applied" into the link, then an edit is left pending in the chip box; Save As writes
// the link's layout to copy.ini and makes it the current file, and Load reads it back into a wiped
// link.
void TestFrmFlashLayout::saveAsThenLoad()
{
    m_link.strConfigFile = layoutFile();
    const QString copy = m_app.paths().configFolder() + u"copy.ini"_s;
    frmFlashLayout dialog(m_prompt, *m_chooser, m_link, m_app.paths().configFolder());
    retype(&dialog, u"txtVender"_s, u"applied"_s);
    click(&dialog, u"cmdApply"_s);
    retype(&dialog, u"txtChipType"_s, u"pending"_s);

    // Queued before the click: the chooser hands this path to the dialog in place of the Save
    // dialog.
    m_chooser->chooseNext(copy);
    click(&dialog, u"cmdSaveAs"_s);
    QCOMPARE(m_link.strConfigFile, copy);
    QCOMPARE(dialog.windowTitle(), copy + u" - Flash Configuration"_s);
    // Apply goes off after Save As even though the chip box still holds an unapplied edit.
    QVERIFY(!button(&dialog, u"cmdApply"_s)->isEnabled());

    // Wiped so that whatever the link holds after Load can only have come from the file.
    m_link.stbInfo = STBInfo{};
    m_chooser->chooseNext(copy);
    click(&dialog, u"cmdLoad"_s);
    QCOMPARE(m_prompt.texts(), QStringList());
    QCOMPARE(m_link.stbInfo.vendorName, u"applied"_s);
    QCOMPARE(box(&dialog, u"txtVender"_s)->text(), u"applied"_s);
    // Save As writes the layout as applied, not the boxes.
    QCOMPARE(box(&dialog, u"txtChipType"_s)->text(), defaultReceiver().chipName);
    QVERIFY(!button(&dialog, u"cmdApply"_s)->isEnabled());
    QVERIFY(button(&dialog, u"cmdSaveAs"_s)->isEnabled());

    // One request per button; both must open in the Config folder with no file name, the same
    // filter and the ini extension.
    const QList<FileDialogRequest> &requests = m_chooser->requests();
    QCOMPARE(requests.size(), 2);
    for (const FileDialogRequest &r : requests) {
        QCOMPARE(r.folder, m_app.paths().configFolder());
        QCOMPARE(r.fileName, QString());
        QCOMPARE(r.filter, u"QMR STB Flash Config Files (*.ini)|*.ini"_s);
        QCOMPARE(r.defaultExtension, u"ini"_s);
    }
    // The Save request asks for an overwrite prompt; the Open request's flag is not checked.
    QCOMPARE(requests[0].mode, FileDialogRequest::Mode::Save);
    QVERIFY(requests[0].overwritePrompt);
    QCOMPARE(requests[1].mode, FileDialogRequest::Mode::Open);
}

// A null content queues no path, so the chooser reports a cancel and no message is expected; the
// other rows write a file that Load refuses and give the end of the warning after the path.
void TestFrmFlashLayout::loadRefused_data()
{
    QTest::addColumn<QByteArray>("content"); // of the chosen file; null: the user cancels
    QTest::addColumn<QString>("message");    // after the path

    QTest::newRow("cancelled") << QByteArray() << QString();
    QTest::newRow("settings file") << "[RS232]\r\nCommPort=1\r\n"_ba << u" is not a STB Flash Config file!"_s;
    // Every layout section is present, but System Type 3 makes Load refuse the file.
    QTest::newRow("system type 3") << "[STB Info]\r\nSystem Type=3\r\nVender Name=v\r\n[Database Bank]\r\n"
                                      "[Share Bank]\r\n[Other Flash Bank]\r\n"_ba
                                   << u" is Error!"_s;
}

// Refused or cancelled, Load changes nothing: no current file, the plain title, the link's old CA
// start, and the unapplied 50 still in its box.
void TestFrmFlashLayout::loadRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString path = m_app.paths().configFolder() + u"bad.ini"_s;
    if (!content.isNull()) {
        testsupport::writeFile(path, content);
        m_chooser->chooseNext(path);
    }

    frmFlashLayout dialog(m_prompt, *m_chooser, m_link, m_app.paths().configFolder());
    retype(&dialog, u"txtCAStart"_s, u"50"_s);
    click(&dialog, u"cmdLoad"_s);
    QCOMPARE(m_prompt.texts(), message.isNull() ? QStringList() : QStringList{u"The Config File "_s + path + message});
    QCOMPARE(m_link.strConfigFile, QString());
    QCOMPARE(dialog.windowTitle(), u"Flash Configuration"_s);
    QCOMPARE(m_link.stbInfo.caStart, defaultReceiver().caStart);
    QCOMPARE(box(&dialog, u"txtCAStart"_s)->text(), u"50"_s);
}

void TestFrmFlashLayout::writeFailure_data()
{
    QTest::addColumn<bool>("saveAs"); // else Apply into the current file

    QTest::newRow("Save As") << true;
    QTest::newRow("Apply") << false;
}

void TestFrmFlashLayout::writeFailure()
{
    QFETCH(bool, saveAs);
    const QString current = layoutFile();
    m_link.strConfigFile = current;
    // Under the app folder rather than the Config folder; nothing creates Gone, so a write there
    // fails both by Save As and by Apply.
    const QString gone = m_app.folder() + u"Gone/layout.ini"_s;

    frmFlashLayout dialog(m_prompt, *m_chooser, m_link, m_app.paths().configFolder());
    retype(&dialog, u"txtCAStart"_s, u"50"_s);
    if (saveAs) {
        m_chooser->chooseNext(gone);
        click(&dialog, u"cmdSaveAs"_s);
    } else {
        // As a removed stick would: the file and its folder are gone.
        m_link.strConfigFile = gone;
        click(&dialog, u"cmdApply"_s);
    }
    // Both paths give the same warning, naming the target path.
    QCOMPARE(m_prompt.texts(), QStringList{u"The Config File "_s + gone + u" can not be saved!"_s});
    // The title keeps the last file that was actually written.
    QCOMPARE(dialog.windowTitle(), current + u" - Flash Configuration"_s);
    // A failed Save As keeps the old current file; on the Apply path the test itself swapped in
    // the gone path, so the link still names it.
    QCOMPARE(m_link.strConfigFile, saveAs ? current : gone);
    // The edit is still to be written.
    QVERIFY(button(&dialog, u"cmdApply"_s)->isEnabled());
    // A failed write leaves no file, and no Gone folder, behind.
    QVERIFY(!QFileInfo::exists(gone));
}

// The GUI form of the test main, since the tests build real widgets.
QTEST_MAIN(TestFrmFlashLayout)
#include "test_frmflashlayout.moc"
