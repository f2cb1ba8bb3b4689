// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/ui/frmssuinfo.h"
#include "scriptedprompt.h"
#include "ssu/ssuheader.h"
#include "testsupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using testsupport::child;

namespace {

// Defaults for a database header that the tests below show as read. Rows override single fields
// with designated initializers.
struct Fields {
    QByteArray vendor = "quillmar"_ba;
    QByteArray chip = "731"_ba;
    QByteArray model = "pelorine"_ba;
    QByteArray version = "0.01a"_ba;
    int type = ssu::Database;
    int bank = 43;
    quint32 offset = 0;
    int dbVersion = 1;
};

// Only the header is read, so a header alone makes a file.
QByteArray header(const Fields &f)
{
    // The header starts zero-filled, so any text shorter than its field ends at a NUL.
    QByteArray h(ssu::kHeaderSize, '\0');
    h.replace(ssu::field::kVendorName, f.vendor.size(), f.vendor);
    h.replace(ssu::field::kChipName, f.chip.size(), f.chip);
    h.replace(ssu::field::kProductModel, f.model.size(), f.model);
    h.replace(ssu::field::kSoftwareVersion, f.version.size(), f.version);
    h[ssu::field::kFileType] = static_cast<char>(f.type);
    h[ssu::field::kStartBank] = static_cast<char>(f.bank);
    // The offset goes in big-endian, as the dialog reads it.
    ssu::writeBigEndian32(reinterpret_cast<std::uint8_t *>(h.data()) + ssu::field::kFileDataOffset, f.offset);
    h[ssu::field::kDbVersion] = static_cast<char>(f.dbVersion);
    return h;
}

QString text(frmSSUInfo &dialog, const QString &name)
{
    return child<QLineEdit>(&dialog, name)->text();
}

} // namespace

class TestFrmSsuInfo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsHeader_data();
    void showsHeader();
    void fileTypeListIsFixed();
    void dbVersionRowTakesHeight();
    void modes_data();
    void modes();
    void readFailures_data();
    void readFailures();
};

void TestFrmSsuInfo::showsHeader_data()
{
    // Each row gives raw header bytes, the texts expected in the line edits, and the combo box
    // index expected for the file type.
    QTest::addColumn<QByteArray>("header");
    // vendor, chip, model, version, start bank, offset, DB version ("" = row hidden)
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("typeIndex");

    QTest::newRow("database: DB version row")
        << header({}) << QStringList{u"quillmar"_s, u"731"_s, u"pelorine"_s, u"0.01a"_s, u"43"_s, u"0x0"_s, u"1"_s}
        << 13;
    // The start bank byte 200 reads as unsigned. The offset is shown as 0x plus uppercase hex, so
    // 0x1a2b becomes "0x1A2B", and a default database hides the DB version row even though its
    // header holds 9.
    QTest::newRow("default database: no DB version row")
        << header({.type = ssu::DefaultDatabase, .bank = 200, .offset = 0x1a2b, .dbVersion = 9})
        << QStringList{u"quillmar"_s, u"731"_s, u"pelorine"_s, u"0.01a"_s, u"200"_s, u"0x1A2B"_s, QString()} << 8;
    // An offset with its top bit set is shown as 0x0, not masked: masking would have given 0x1234.
    QTest::newRow("offset with top bit set reads 0")
        << header({.offset = 0x80001234u})
        << QStringList{u"quillmar"_s, u"731"_s, u"pelorine"_s, u"0.01a"_s, u"43"_s, u"0x0"_s, u"1"_s} << 13;
    QTest::newRow("largest offset")
        << header({.offset = 0x7fffffffu})
        << QStringList{u"quillmar"_s, u"731"_s, u"pelorine"_s, u"0.01a"_s, u"43"_s, u"0x7FFFFFFF"_s, u"1"_s} << 13;
    // Texts of 16, 8, 16 and 8 bytes fill their fields with no NUL, and each shown text stops at
    // its own field's end instead of running on into the next.
    QTest::newRow("full fields end at their size")
        << header({.vendor = "ABCDEFGHIJKLMNOP", .chip = "CHIP8CHR", .model = "MODEL-16-CHARS-X", .version = "V1.2.3.4"})
        << QStringList{u"ABCDEFGHIJKLMNOP"_s, u"CHIP8CHR"_s, u"MODEL-16-CHARS-X"_s, u"V1.2.3.4"_s, u"43"_s, u"0x0"_s,
                       u"1"_s}
        << 13;
    // Outer blanks are trimmed but inner ones kept, a NUL ends the text, and the bytes 0x80 and
    // 0xE9 decode as Windows-1252 to € and é.
    QTest::newRow("blanks trimmed, text ends at NUL, Windows-1252")
        << header({.vendor = "  quill \x80  ", .chip = " 731\0xy"_ba, .model = "pel\0junk"_ba, .version = "\xe9t\xe9"})
        << QStringList{u"quill \u20ac"_s, u"731"_s, u"pel"_s, u"\u00e9t\u00e9"_s, u"43"_s, u"0x0"_s, u"1"_s} << 13;
    // A type with no entry in the list leaves the combo box at -1 and hides the DB version row.
    QTest::newRow("type without a name")
        << header({.type = ssu::SuperSsu})
        << QStringList{u"quillmar"_s, u"731"_s, u"pelorine"_s, u"0.01a"_s, u"43"_s, u"0x0"_s, QString()} << -1;
}

void TestFrmSsuInfo::showsHeader()
{
    QFETCH(QByteArray, header);
    QFETCH(QStringList, shown);
    QFETCH(int, typeIndex);

    TempAppPaths dir;
    testsupport::writeFile(dir.folder() + u"db.ssu"_s, header);
    ScriptedPrompt prompt;
    frmSSUInfo dialog(prompt);
    // The file name is set directly before load(), which returns false on any read failure.
    dialog.m_filename = dir.folder() + u"db.ssu"_s;
    QVERIFY(dialog.load());
    QVERIFY(prompt.messages().isEmpty());

    QCOMPARE(text(dialog, u"txtVenderName"_s), shown[0]);
    QCOMPARE(text(dialog, u"txtChip"_s), shown[1]);
    QCOMPARE(text(dialog, u"txtProductModel"_s), shown[2]);
    QCOMPARE(text(dialog, u"txtVersion"_s), shown[3]);
    QCOMPARE(child<QComboBox>(&dialog, u"cmbFileType"_s)->currentIndex(), typeIndex);
    QCOMPARE(text(dialog, u"txtStartBank"_s), shown[4]);
    QCOMPARE(text(dialog, u"txtOffset"_s), shown[5]);
    const bool dbRow = !shown[6].isEmpty();
    // isVisibleTo is used because the dialog is never shown in this test.
    QCOMPARE(child<QLineEdit>(&dialog, u"txtDBVersion"_s)->isVisibleTo(&dialog), dbRow);
    QCOMPARE(child<QLabel>(&dialog, u"lblDBVersion"_s)->isVisibleTo(&dialog), dbRow);
    if (dbRow)
        QCOMPARE(text(dialog, u"txtDBVersion"_s), shown[6]);
}

void TestFrmSsuInfo::fileTypeListIsFixed()
{
    ScriptedPrompt prompt;
    frmSSUInfo dialog(prompt);
    QCOMPARE(dialog.windowTitle(), u"File Header Info"_s);
    auto *list = child<QComboBox>(&dialog, u"cmbFileType"_s);
    // The list holds 17 entries, and entry 13 is the Database type that showsHeader expects.
    QCOMPARE(list->count(), 17);
    // Shown in the normal colours, but neither keys nor clicks change it.
    QVERIFY(list->isEnabled());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Setting the index from code still works; only user input is blocked.
    list->setCurrentIndex(13);
    list->setFocus();
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_L, Qt::Key_Space})
        QTest::keyClick(list, key);
    QTest::mouseClick(list, Qt::LeftButton);
    QCOMPARE(list->currentIndex(), 13);
    // The popup must not have opened from the click.
    QVERIFY(!list->view()->isVisible());
    QCOMPARE(list->itemText(0), u"Loader"_s);
    QCOMPARE(list->itemText(13), u"Database"_s);
    QCOMPARE(list->itemText(16), u"All Flash Bank"_s);
}

void TestFrmSsuInfo::dbVersionRowTakesHeight()
{
    TempAppPaths dir;
    testsupport::writeFile(dir.folder() + u"db.ssu"_s, header({}));
    testsupport::writeFile(dir.folder() + u"default.ssu"_s, header({.type = ssu::DefaultDatabase}));
    ScriptedPrompt prompt;
    frmSSUInfo database(prompt);
    frmSSUInfo defaultDatabase(prompt);
    database.m_filename = dir.folder() + u"db.ssu"_s;
    defaultDatabase.m_filename = dir.folder() + u"default.ssu"_s;
    QVERIFY(database.load());
    QVERIFY(defaultDatabase.load());
    database.show();
    defaultDatabase.show();
    QVERIFY(QTest::qWaitForWindowExposed(&database));
    QVERIFY(QTest::qWaitForWindowExposed(&defaultDatabase));
    // Hiding the DB version row shrinks the dialog, whose size is then fixed, with minimum equal
    // to maximum.
    QVERIFY(defaultDatabase.height() < database.height());
    QCOMPARE(defaultDatabase.minimumSize(), defaultDatabase.maximumSize());
}

void TestFrmSsuInfo::modes_data()
{
    QTest::addColumn<bool>("infoOnly");
    QTest::newRow("info only") << true;
    QTest::newRow("OK or Cancel") << false;
}

void TestFrmSsuInfo::modes()
{
    QFETCH(bool, infoOnly);

    TempAppPaths dir;
    testsupport::writeFile(dir.folder() + u"db.ssu"_s, header({}));
    ScriptedPrompt prompt;
    frmSSUInfo dialog(prompt);
    dialog.m_filename = dir.folder() + u"db.ssu"_s;
    // In info-only mode Cancel is hidden and OK sits centred within one pixel; in both modes OK
    // closes the dialog as accepted.
    dialog.bInfoOnly = infoOnly;
    QVERIFY(dialog.load());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    auto *ok = child<QPushButton>(&dialog, u"cmdOK"_s);
    QCOMPARE(child<QPushButton>(&dialog, u"cmdCancel"_s)->isVisible(), !infoOnly);
    // Readable in both modes: the boxes are read-only, not greyed out.
    QVERIFY(child<QGroupBox>(&dialog, u"fraHeader"_s)->isEnabled());
    // Every line edit in the header group must be read-only yet enabled.
    for (const QLineEdit *box : child<QGroupBox>(&dialog, u"fraHeader"_s)->findChildren<QLineEdit *>())
        QVERIFY(box->isReadOnly() && box->isEnabled());
    if (infoOnly)
        QVERIFY(qAbs(ok->geometry().center().x() - dialog.rect().center().x()) <= 1);

    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestFrmSsuInfo::readFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    // Without a file name the message names no path. A missing file adds the system error text,
    // and a file one byte short of a header gives none.
    QTest::newRow("no file name") << QString() << QByteArray() << u"Display file info failed!"_s;
    QTest::newRow("missing file") << u"none.ssu"_s << QByteArray()
                                  << u"Open file %1 info failed! (No such file or directory)"_s;
    QTest::newRow("shorter than a header")
        << u"short.ssu"_s << header({}).left(ssu::kHeaderSize - 1) << u"Open file %1 info failed!"_s;
}

void TestFrmSsuInfo::readFailures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);

    TempAppPaths dir;
    const QString path = name.isEmpty() ? QString() : dir.folder() + name;
    // Rows with empty content write nothing, so the missing-file row really finds no file.
    if (!content.isEmpty())
        testsupport::writeFile(path, content);

    ScriptedPrompt prompt;
    frmSSUInfo dialog(prompt);
    dialog.m_filename = path;
    QVERIFY(!dialog.load());
    QCOMPARE(prompt.messages().size(), 1);
    const prompt::Message &shown = prompt.messages().first();
    // The path is filled in only when the expected message has a place for it.
    QCOMPARE(shown.text, message.contains(u"%1"_s) ? message.arg(path) : message);
    // Every read failure uses the same title and the warning icon.
    QCOMPARE(shown.title, u"SSUInfo Error"_s);
    QCOMPARE(shown.icon, prompt::Icon::Warning);
}

QTEST_MAIN(TestFrmSsuInfo)
#include "test_frmssuinfo.moc"
