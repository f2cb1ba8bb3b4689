// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/ui/frmconfiguration.h"
#include "link/serialsettings.h"
#include "platform/privateprofile.h"
#include "scriptedprompt.h"
#include "testsupport.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using testsupport::child;

namespace {

// Object names of the six combo boxes, in the order shown() reports them and in which every
// "texts" row of load_data lists its values; anyListEnablesApply_data makes one row per name.
const QStringList kLists{u"cmbComPort"_s, u"cmbSpeed"_s,    u"cmbDataBits"_s,
                         u"cmbParity"_s,  u"cmbStopBits"_s, u"cmbFlow"_s};

// Finds widgets by object name through testsupport::child, so a widget renamed in the dialog
// breaks every lookup made through these helpers.
QComboBox *list(QWidget *dialog, const QString &name)
{
    return child<QComboBox>(dialog, name);
}

QPushButton *button(QWidget *dialog, const QString &name)
{
    return child<QPushButton>(dialog, name);
}

// Gathers each list's current text in kLists order, so one QStringList comparison checks all six
// boxes against a data row or against a later dialog.
QStringList shown(QWidget *dialog)
{
    QStringList texts;
    for (const QString &name : kLists)
        texts.append(list(dialog, name)->currentText());
    return texts;
}

// As the user picks an item: activation is what marks a change.
void choose(QWidget *dialog, const QString &name, const QString &text)
{
    QComboBox *combo = list(dialog, name);
    // findText gives -1 when the text is absent; the QVERIFY2 failure then names the missing text
    // and returns from this helper.
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    // setCurrentIndex does not emit activated, so the signal is raised by hand once the index is
    // in place, in the order a real pick produces.
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

// Replaces the port box's text by typing, as the user would.
void typePort(QWidget *dialog, const QString &text)
{
    // lineEdit() exists only on an editable combo box; lists() checks that the port box is the
    // only editable one, so this helper works only for it.
    QLineEdit *edit = list(dialog, u"cmbComPort"_s)->lineEdit();
    QVERIFY(edit);
    // Select-all and Backspace clear the old text through key events, so an empty typed string
    // leaves the box empty, as the "emptied box keeps the port" row needs.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

void click(QWidget *dialog, const QString &name)
{
    QTest::mouseClick(button(dialog, name), Qt::LeftButton);
}

QString savedValue(const QString &path, const QString &key)
{
    // The default is a marker text that no test expects, so a key readString treats as absent
    // fails the comparison.
    return profile::readString(path, u"RS232"_s, key, u"<missing>"_s);
}

// Sets the modification time to a fixed past moment so okAndCancel can tell from lastModified
// whether anything rewrote the file; a failure to open or stamp stops the whole run through
// qFatal.
QDateTime ageFile(const QString &path)
{
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6));
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(old, QFileDevice::FileModificationTime))
        qFatal("cannot age %s", qPrintable(path));
    return old;
}

} // namespace

class TestFrmConfiguration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void lists_data();
    void lists();
    void load_data();
    void load();
    void apply_data();
    void apply();
    void anyListEnablesApply_data();
    void anyListEnablesApply();
    void okAndCancel_data();
    void okAndCancel();
    void typedPort_data();
    void typedPort();
    void deviceRoundTrip();

private:
    // Records every message the dialogs show; cleanup() requires it to be empty.
    ScriptedPrompt m_prompt;
    // The settings in use, as the main window holds them.
    CommSettings m_comm;
};

// Every write in these tests succeeds: nothing is reported.
void TestFrmConfiguration::cleanup()
{
    // Qt runs cleanup after each test function and each data row, so a message shown in any row
    // fails that row, and clear() keeps it from reaching the next row.
    QCOMPARE(m_prompt.texts(), QStringList());
    m_prompt.clear();
}

void TestFrmConfiguration::lists_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("items"); // the first ones; the port list goes on with the system's ports

    // Only these four items are fixed; lists() compares just the first items.size() port entries
    // because the rest depend on the machine.
    QTest::newRow("port") << u"cmbComPort"_s << QStringList{u"COM 1"_s, u"COM 2"_s, u"COM 3"_s, u"COM 4"_s};
    QTest::newRow("speed") << u"cmbSpeed"_s
                           << QStringList{u"110"_s,   u"300"_s,   u"600"_s,   u"1200"_s,   u"2400"_s,
                                          u"4800"_s,  u"9600"_s,  u"14400"_s, u"19200"_s,  u"38400"_s,
                                          u"56000"_s, u"57600"_s, u"115200"_s, u"128000"_s, u"256000"_s};
    QTest::newRow("data bits") << u"cmbDataBits"_s << QStringList{u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s};
    QTest::newRow("parity") << u"cmbParity"_s
                            << QStringList{u"Even"_s, u"Odd"_s, u"None"_s, u"Mark"_s, u"Space"_s};
    QTest::newRow("stop bits") << u"cmbStopBits"_s << QStringList{u"1"_s, u"1.5"_s, u"2"_s};
    QTest::newRow("handshaking") << u"cmbFlow"_s
                                 << QStringList{u"None"_s, u"XOn/XOff"_s, u"RTS"_s, u"RTS/XOn/XOff"_s};
}

void TestFrmConfiguration::lists()
{
    QFETCH(QString, name);
    QFETCH(QStringList, items);
    TempAppPaths app;
    frmConfiguration dialog(m_prompt, m_comm, app.paths().settingsFile());

    QCOMPARE(dialog.windowTitle(), u"Configuration"_s);
    QComboBox *combo = list(&dialog, name);
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    // Trims the port list to the fixed COM items, dropping whatever ports the system adds.
    if (name == u"cmbComPort"_s)
        texts = texts.mid(0, items.size());
    QCOMPARE(texts, items);
    // Only the port is typed into.
    QCOMPARE(combo->isEditable(), name == u"cmbComPort"_s);
    // The settings sit on the first tab of SSTab1.
    QCOMPARE(child<QTabWidget>(&dialog, u"SSTab1"_s)->tabText(0), u"RS232"_s);
}

void TestFrmConfiguration::load_data()
{
    QTest::addColumn<QByteArray>("file"); // the RS232 section's lines; null: no file
    QTest::addColumn<QStringList>("texts");

    // With no file, the defaults are COM 1, 115200, 8, None, 1, None.
    QTest::newRow("no file") << QByteArray()
                             << QStringList{u"COM 1"_s, u"115200"_s, u"8"_s, u"None"_s, u"1"_s, u"None"_s};
    // Parity letters are read case-insensitively: "N" shows as None.
    QTest::newRow("upper-case parity")
        << "Settings=9600,N,7,2"_ba << QStringList{u"COM 1"_s, u"9600"_s, u"7"_s, u"None"_s, u"2"_s, u"None"_s};
    QTest::newRow("blanks inside")
        << "Settings= 57600 , e , 8 , 1.5"_ba
        << QStringList{u"COM 1"_s, u"57600"_s, u"8"_s, u"Even"_s, u"1.5"_s, u"None"_s};
    // Handshaking is an index into cmbFlow: 0 None, 1 XOn/XOff, 2 RTS, 3 RTS/XOn/XOff, so 1 shows
    // XOn/XOff; "m" shows Mark.
    QTest::newRow("every list")
        << "CommPort=3\nSettings=19200,m,6,1\nHandshaking=1"_ba
        << QStringList{u"COM 3"_s, u"19200"_s, u"6"_s, u"Mark"_s, u"1"_s, u"XOn/XOff"_s};
    // Port 7 has no item, so COM 1 is shown. load() still checks that m_comm keeps the port that
    // was read.
    QTest::newRow("port beyond the list")
        << "CommPort=7\nHandshaking=3"_ba
        << QStringList{u"COM 1"_s, u"115200"_s, u"8"_s, u"None"_s, u"1"_s, u"RTS/XOn/XOff"_s};
    // Values no list holds fall back to each list's first item. Once Settings is present that
    // means 110, 4 and Even, not the no-file defaults 115200, 8 and None.
    QTest::newRow("unknown values keep first items")
        << "CommPort=0\nSettings=230400,x,9,3\nHandshaking=9"_ba
        << QStringList{u"COM 1"_s, u"110"_s, u"4"_s, u"Even"_s, u"1"_s, u"None"_s};
    // Only a single letter names a parity; "space" is unknown and falls back to Even.
    QTest::newRow("parity word is no letter")
        << "Settings=9600,space,8,1"_ba << QStringList{u"COM 1"_s, u"9600"_s, u"8"_s, u"Even"_s, u"1"_s, u"None"_s};
    // Fields missing after the speed also fall back to first items: 4, Even, 1.
    QTest::newRow("speed only") << "Settings=4800"_ba
                                << QStringList{u"COM 1"_s, u"4800"_s, u"4"_s, u"Even"_s, u"1"_s, u"None"_s};
    // A Device value takes the port box's place even when CommPort names a listed port.
    QTest::newRow("device the system does not list")
        << "CommPort=2\nDevice=/dev/pts/3"_ba
        << QStringList{u"/dev/pts/3"_s, u"115200"_s, u"8"_s, u"None"_s, u"1"_s, u"None"_s};
}

void TestFrmConfiguration::load()
{
    QFETCH(QByteArray, file);
    TempAppPaths app;
    const QString path = app.paths().settingsFile();
    // A null array means no file at all; an empty but non-null one would still write the section
    // header.
    if (!file.isNull())
        testsupport::writeFile(path, "[RS232]\n"_ba + file + '\n');
    ReadCommSettings(path, m_comm);
    const int port = m_comm.nCommPort;

    frmConfiguration dialog(m_prompt, m_comm, path);

    QTEST(shown(&dialog), "texts");
    // A freshly opened dialog has nothing to apply.
    QVERIFY(!button(&dialog, u"cmdApply"_s)->isEnabled());
    // Showing a port is not choosing it: the link keeps the file's.
    QCOMPARE(m_comm.nCommPort, port);
}

void TestFrmConfiguration::apply_data()
{
    QTest::addColumn<QByteArray>("file"); // the RS232 section's lines
    QTest::addColumn<QStringList>("choices"); // list=text
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("handshaking");

    // Parity is written as a lower-case letter whatever case it was read in.
    QTest::newRow("read upper case, written lower case")
        << "Settings=9600,N,7,2"_ba << QStringList{u"cmbSpeed=9600"_s} << 1 << u"9600,n,7,2"_s << 0;
    QTest::newRow("space is s") << QByteArray() << QStringList{u"cmbParity=Space"_s} << 1 << u"115200,s,8,1"_s << 0;
    QTest::newRow("mark is m") << QByteArray() << QStringList{u"cmbParity=Mark"_s} << 1 << u"115200,m,8,1"_s << 0;
    // Here the ports are 1-based, so "COM 4" is saved as 4, and RTS as handshaking 2.
    QTest::newRow("every list")
        << QByteArray()
        << QStringList{u"cmbComPort=COM 4"_s, u"cmbSpeed=57600"_s, u"cmbDataBits=7"_s,
                       u"cmbParity=Even"_s,   u"cmbStopBits=1.5"_s, u"cmbFlow=RTS"_s}
        << 4 << u"57600,e,7,1.5"_s << 2;
    // Applying saves the shown COM 1 as port 1 in place of the unlisted 7; handshaking 3 stays
    // because its item exists.
    QTest::newRow("port beyond the list becomes what is shown")
        << "CommPort=7\nHandshaking=3"_ba << QStringList{u"cmbSpeed=9600"_s} << 1 << u"9600,n,8,1"_s << 3;
}

void TestFrmConfiguration::apply()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, choices);
    TempAppPaths app;
    const QString path = app.paths().settingsFile();
    // The Favorite and Other sections around RS232 check that saving rewrites only RS232 keys and
    // leaves the other sections' values as they were.
    testsupport::writeFile(path, "[Favorite]\nFAV_1=News\n[RS232]\n"_ba + file + "\n[Other]\nA=1\n"_ba);
    ReadCommSettings(path, m_comm);

    frmConfiguration dialog(m_prompt, m_comm, path);
    for (const QString &choice : choices)
        choose(&dialog, choice.section(u'=', 0, 0), choice.section(u'=', 1));
    // Taken before Apply so the reopened dialog can be compared with what the user saw.
    const QStringList chosen = shown(&dialog);
    click(&dialog, u"cmdApply"_s);

    QTEST(m_comm.nCommPort, "port");
    QTEST(m_comm.strCommSettings, "settings");
    QTEST(m_comm.nHandshaking, "handshaking");
    QVERIFY(!button(&dialog, u"cmdApply"_s)->isEnabled());
    QTEST(savedValue(path, u"Settings"_s), "settings");
    QCOMPARE(profile::readString(path, u"Favorite"_s, u"FAV_1"_s), u"News"_s);
    QCOMPARE(profile::readString(path, u"Other"_s, u"A"_s), u"1"_s);

    // What was saved is what the next run shows.
    m_comm.nCommPort = 9;
    // Scrambled so that values left over in m_comm cannot stand in for what ReadCommSettings reads
    // back.
    m_comm.strCommSettings.clear();
    m_comm.nHandshaking = 0;
    ReadCommSettings(path, m_comm);
    frmConfiguration again(m_prompt, m_comm, path);
    QCOMPARE(shown(&again), chosen);
}

void TestFrmConfiguration::anyListEnablesApply_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : kLists)
        QTest::newRow(qPrintable(name)) << name;
}

void TestFrmConfiguration::anyListEnablesApply()
{
    QFETCH(QString, name);
    TempAppPaths app;
    // No file is written, so the dialog starts from the default settings.
    ReadCommSettings(app.paths().settingsFile(), m_comm);
    frmConfiguration dialog(m_prompt, m_comm, app.paths().settingsFile());

    // Picking the item already shown counts as a change, as it always has.
    choose(&dialog, name, list(&dialog, name)->currentText());
    QVERIFY(button(&dialog, u"cmdApply"_s)->isEnabled());
}

void TestFrmConfiguration::okAndCancel_data()
{
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<bool>("change");
    QTest::addColumn<bool>("applyFirst");
    QTest::addColumn<QString>("closeWith");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<int>("result");

    QTest::newRow("ok, nothing changed, no file")
        << false << false << false << u"cmdOk"_s << false << int(QDialog::Accepted);
    QTest::newRow("ok, nothing changed") << true << false << false << u"cmdOk"_s << false << int(QDialog::Accepted);
    QTest::newRow("ok after a change") << true << true << false << u"cmdOk"_s << true << int(QDialog::Accepted);
    QTest::newRow("cancel after a change")
        << true << true << false << u"cmdCancel"_s << false << int(QDialog::Rejected);
    // An Apply made before Cancel stays in m_comm and in the file.
    QTest::newRow("cancel keeps what was applied")
        << true << true << true << u"cmdCancel"_s << true << int(QDialog::Rejected);
}

void TestFrmConfiguration::okAndCancel()
{
    QFETCH(bool, withFile);
    QFETCH(bool, change);
    QFETCH(bool, applyFirst);
    QFETCH(QString, closeWith);
    QFETCH(bool, applied);
    TempAppPaths app;
    const QString path = app.paths().settingsFile();
    // Written as no save of ours would write it, so any save shows.
    const QByteArray bytes = "[RS232]\r\nSettings = 115200,N,8,1\r\n"_ba;
    // Left null when there is no file; only the withFile branch compares it.
    QDateTime stamp;
    if (withFile) {
        testsupport::writeFile(path, bytes);
        stamp = ageFile(path);
    }
    ReadCommSettings(path, m_comm);
    const QString before = m_comm.strCommSettings;

    frmConfiguration dialog(m_prompt, m_comm, path);
    if (change)
        choose(&dialog, u"cmbParity"_s, u"Odd"_s);
    if (applyFirst)
        click(&dialog, u"cmdApply"_s);
    click(&dialog, closeWith);

    QTEST(int(dialog.result()), "result");
    // Odd parity turns the read "115200,N,8,1" into "115200,o,8,1".
    QCOMPARE(m_comm.strCommSettings, applied ? u"115200,o,8,1"_s : before);
    if (applied) {
        QCOMPARE(savedValue(path, u"Settings"_s), u"115200,o,8,1"_s);
    } else if (withFile) {
        // Unchanged bytes and an unchanged timestamp show that the file was not rewritten, not
        // even with the same values.
        QCOMPARE(testsupport::readFile(path), bytes);
        QCOMPARE(QFileInfo(path).lastModified(), stamp);
    } else {
        // OK with nothing changed must not create a missing file.
        QVERIFY(!QFile::exists(path));
    }
}

void TestFrmConfiguration::typedPort_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pressReturn");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("device");

    // Typing a device keeps port 3 from the file and stores the device as typed.
    QTest::newRow("pseudo-terminal, Apply") << u"/dev/pts/3"_s << false << 3 << u"/dev/pts/3"_s;
    QTest::newRow("pseudo-terminal, Return") << u"/dev/pts/3"_s << true << 3 << u"/dev/pts/3"_s;
    QTest::newRow("blanks trimmed") << u" /dev/ttyUSB0 "_s << false << 3 << u"/dev/ttyUSB0"_s;
    // "com 2" is taken as the COM 2 item whatever its case, so the port becomes 2 and no device is
    // stored.
    QTest::newRow("a COM item typed") << u"com 2"_s << false << 2 << QString();
    // An empty box changes neither the port nor the device.
    QTest::newRow("emptied box keeps the port") << QString() << false << 3 << QString();
}

void TestFrmConfiguration::typedPort()
{
    QFETCH(QString, typed);
    QFETCH(bool, pressReturn);
    TempAppPaths app;
    const QString path = app.paths().settingsFile();
    testsupport::writeFile(path, "[RS232]\nCommPort=3\n"_ba);
    ReadCommSettings(path, m_comm);

    frmConfiguration dialog(m_prompt, m_comm, path);
    typePort(&dialog, typed);
    // Typing alone marks a change, without any activation.
    QVERIFY(button(&dialog, u"cmdApply"_s)->isEnabled());
    if (pressReturn)
        QTest::keyClick(list(&dialog, u"cmbComPort"_s)->lineEdit(), Qt::Key_Return);
    // After Return this may find the change applied already.
    click(&dialog, u"cmdOk"_s);

    QTEST(m_comm.nCommPort, "port");
    QTEST(m_comm.strCommDevice, "device");
    // In every row the saved CommPort must match the port held in m_comm.
    QCOMPARE(savedValue(path, u"CommPort"_s).toInt(), m_comm.nCommPort);
}

void TestFrmConfiguration::deviceRoundTrip()
{
    TempAppPaths app;
    const QString path = app.paths().settingsFile();
    // The file does not exist yet, so the first Apply creates it.
    ReadCommSettings(path, m_comm);
    {
        // The inner scope destroys the first dialog before the results are checked.
        frmConfiguration dialog(m_prompt, m_comm, path);
        typePort(&dialog, u"/dev/pts/3"_s);
        click(&dialog, u"cmdApply"_s);
    }
    QCOMPARE(savedValue(path, u"Device"_s), u"/dev/pts/3"_s);
    // CommPortName gives the stored device when one is set.
    QCOMPARE(CommPortName(m_comm), u"/dev/pts/3"_s);

    // Cleared so the device must come back from the file.
    m_comm.strCommDevice.clear();
    ReadCommSettings(path, m_comm);
    frmConfiguration dialog(m_prompt, m_comm, path);
    QCOMPARE(list(&dialog, u"cmbComPort"_s)->currentText(), u"/dev/pts/3"_s);

    // Picking a COM item drops the stored device in both m_comm and the file.
    choose(&dialog, u"cmbComPort"_s, u"COM 2"_s);
    click(&dialog, u"cmdApply"_s);
    QCOMPARE(m_comm.nCommPort, 2);
    QCOMPARE(m_comm.strCommDevice, QString());
    QCOMPARE(savedValue(path, u"CommPort"_s), u"2"_s);
    QCOMPARE(savedValue(path, u"Device"_s), QString());
#ifndef Q_OS_WIN
    // On platforms other than Windows, COM 2 maps to /dev/ttyS1: port n is ttyS(n-1).
    QCOMPARE(CommPortName(m_comm), u"/dev/ttyS1"_s);
#endif
}

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestFrmConfiguration)
#include "test_frmconfiguration.moc"
