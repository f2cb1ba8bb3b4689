// SPDX-License-Identifier: GPL-3.0-or-later
#include "editorfixture.h"
#include "interchange/channelcsv.h"
#include "interchange/channelcsvimport.h"
#include "interchange/csvreader.h"
#include "interchange/importer.h"
#include "interchange/lamedbfile.h"
#include "ssu/ansi.h"
#include "testdata.h"
#include "testsupport.h"

#include <QTest>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Tests reading a channel list CSV back into the store: first the csv reader on its own, then
// ImportChannelCsv on exports of a small store whose cells are edited as a spreadsheet user would
// edit them. fill() builds the store and exportOf() exports it; edited() changes cells by
// spreadsheet row and column name, written() re-saves records with other separators, quoting and
// line ends, and quoted() doubles quotes and wraps a field when it holds the separator, a quote or
// a line feed, or always when asked. sortedLikeExport() puts an edited file into export order, so
// importing and exporting again can be compared byte for byte with it. A single bad row must leave
// the store untouched.
QString quoted(const QString &field, QChar separator, bool always)
{
    if (!always && !field.contains(separator) && !field.contains(u'"') && !field.contains(u'\n'))
        return field;
    return u'"' + QString(field).replace(u"\""_s, u"\"\""_s) + u'"';
}

// Records written back as a spreadsheet writes them.
QString written(const QList<csv::Record> &records, QChar separator, bool quoteAll, const QString &newline)
{
    // Each line ends with newline, the last one included.
    QStringList lines;
    for (const csv::Record &r : records) {
        QStringList fields;
        for (const QString &f : r.fields)
            fields << quoted(f, separator, quoteAll);
        lines << fields.join(separator);
    }
    return lines.join(newline) + newline;
}

// A read that fails gives an empty list rather than an error; every caller here passes an export
// or an edit of one.
QList<csv::Record> recordsOf(const QByteArray &bytes)
{
    return csv::read(csv::decode(bytes), u',').value_or(QList<csv::Record>{});
}

// The export with its cells edited: "row|Column|value", rows numbered as a
// spreadsheet numbers them (the header is row 1). A value starting with "!"
// goes into the text as it stands, unquoted; "+row" appends a copy of a row.
QByteArray edited(const QByteArray &exported, const QStringList &edits)
{
    // records[0] is the header, so spreadsheet row n is records[n - 1]: "3|Service Name|x" changes
    // records[2], the second channel row.
    QList<csv::Record> records = recordsOf(exported);
    const QStringList header = records.first().fields;
    // Raw values are kept apart, keyed by record and column, so they skip quoted() and can put
    // broken quoting into the text.
    QMap<int, QMap<int, QString>> raw;
    for (const QString &edit : edits) {
        if (edit.startsWith(u'+')) {
            // The copy goes at the end: in fill()'s export of six rows, header included, "+3"
            // becomes row 7.
            records.append(records.at(edit.mid(1).toInt() - 1));
            continue;
        }
        const QStringList parts = edit.split(u'|');
        const int row = parts[0].toInt() - 1;
        const int column = int(header.indexOf(parts[1]));
        if (parts[2].startsWith(u'!'))
            raw[row][column] = parts[2].mid(1);
        else
            records[row].fields[column] = parts[2];
    }
    QStringList lines;
    for (int r = 0; r < records.size(); ++r) {
        QStringList fields;
        for (int c = 0; c < records[r].fields.size(); ++c)
            fields << (raw.value(r).contains(c) ? raw[r][c] : quoted(records[r].fields[c], u',', false));
        lines << fields.join(u',');
    }
    // Written as the export is: the UTF-8 byte order mark, CRLF between rows and a closing CRLF.
    return "\xEF\xBB\xBF" + lines.join(u"\r\n"_s).toUtf8() + "\r\n";
}

// The rows in the export's order: TV before radio, by number.
QByteArray sortedLikeExport(const QByteArray &csv)
{
    QList<csv::Record> records = recordsOf(csv);
    // Sorting starts after the header; a row comes first when only the other is radio, else the
    // lower number in column 1 wins, and stable_sort keeps equal rows in their given order.
    std::stable_sort(records.begin() + 1, records.end(), [](const csv::Record &a, const csv::Record &b) {
        const bool aRadio = a.fields[0] == u"Radio"_s, bRadio = b.fields[0] == u"Radio"_s;
        return aRadio != bRadio ? bRadio : a.fields[1].toInt() < b.fields[1].toInt();
    });
    return "\xEF\xBB\xBF" + written(records, u',', false, u"\r\n"_s).toUtf8();
}

// Satellite 19.2E with two transponders; TV S1-S4 (S1 in an unnamed list,
// S4 scrambled, in "News"), radio R1; favourite lists News, Sport, Kids.
void fill(EditorFixture &f)
{
    f.addSatellite(1, 192, u"Astra"_s);
    f.addTransponder(192, 1, 11362);
    f.addTransponder(192, 2, 11494);
    for (int n = 1; n <= 4; ++n) {
        // Channels 1 and 2 go on transponder 1, channels 3 and 4 on transponder 2.
        f.addService(192, n <= 2 ? 1 : 2, n);
        // Service ids become 101 to 104 and PMT pids 1001 to 1004, so no two channels share ids.
        f.exec(u"UPDATE SatService SET ServiceID=?, pmtPID=? WHERE ChannelNo=?"_s, {100 + n, 1000 + n, n});
    }
    f.exec(u"UPDATE SatService SET Scramble=1 WHERE ChannelNo=4"_s);
    // R1 is radio (ServiceType 1) number 1 on transponder 1, with service id 201.
    f.exec(u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName,ServiceID) "
           "VALUES (192,1,1,1,'R1',201)"_s);
    f.exec(u"INSERT INTO FavoriteList VALUES (1,'News'), (2,'Sport'), (3,'Kids')"_s);
    // Puts TV channel 4 into News, list 1.
    f.exec(u"INSERT INTO FavoriteListMember VALUES (1,0,0,4)"_s);
    // A list without a name: the CSV cannot show it, so its entries stay.
    f.exec(u"INSERT INTO FavoriteList VALUES (4,'')"_s);
    f.exec(u"INSERT INTO FavoriteListMember VALUES (4,0,0,1)"_s);
}

QByteArray exportOf(EditorFixture &f)
{
    return interchange::ChannelListCsv(f.store(), std::nullopt);
}

} // namespace

// Reading back the channel list CSV after a spreadsheet edited it.
class TestCsvImport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsCsv_data();
    void readsCsv();
    void brokenQuotes_data();
    void brokenQuotes();
    void appliesEdits_data();
    void appliesEdits();
    void spreadsheetFormsRoundTrip_data();
    void spreadsheetFormsRoundTrip();
    void refusesBadRows_data();
    void refusesBadRows();
    void listsRowsThatMatchNothing();
    void serviceKeptTwice();
    void fieldListRoundTrip();
};

// Row numbers count physical lines: a field spanning two lines makes the next record start later,
// and left-out blank lines still count, so in the blank-lines row b is row 4; a line holding only
// a separator counts as blank.
void TestCsvImport::readsCsv_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("records"); // rows "n:" then fields joined by "|", records by "/"

    QTest::newRow("comma, CRLF") << u"a,b\r\nc,d\r\n"_s << u"1:a|b/2:c|d"_s;
    QTest::newRow("semicolon, quoted separator") << u"a;\"b;c\"\n"_s << u"1:a|b;c"_s;
    QTest::newRow("tab") << u"a\tb\n"_s << u"1:a|b"_s;
    QTest::newRow("doubled quotes and a line break in a field")
        << u"x,\"say \"\"hi\"\"\r\nthere\"\r\ny,z"_s << u"1:x|say \"hi\"\r\nthere/2:y|z"_s;
    QTest::newRow("blank lines left out, still counted") << u"a\n\n,\nb\n"_s << u"1:a/4:b"_s;
    QTest::newRow("empty fields kept") << u"a,,\"\"\n"_s << u"1:a||"_s;
}

void TestCsvImport::readsCsv()
{
    QFETCH(QString, text);
    QFETCH(QString, records);
    QString error;
    // The separator is guessed from the text itself; on failure error holds the reason, which
    // QVERIFY2 prints.
    const auto read = csv::read(text, csv::guessSeparator(text), &error);
    QVERIFY2(read, qPrintable(error));
    QStringList got;
    for (const csv::Record &r : *read)
        got << QString::number(r.row) + u':' + r.fields.join(u'|');
    QCOMPARE(got.join(u'/'), records);
}

void TestCsvImport::brokenQuotes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("never closed") << u"a,b\nc,\"d\ne,f\n"_s << u"Row 2: a quoted field is not closed"_s;
    QTest::newRow("inside a plain field") << u"a,b\nc,d\"e\n"_s
                                          << u"Row 2: a quote inside a field that does not start with one"_s;
    QTest::newRow("text after the closing quote") << u"a,b\n\"c\nd\"x,e\n"_s
                                                  << u"Row 2: text after the closing quote of a field"_s;
}

void TestCsvImport::brokenQuotes()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QString why;
    QVERIFY(!csv::read(text, u',', &why));
    QCOMPARE(why, error);
}

// Rows are spreadsheet rows of fill()'s export: 2 to 5 are TV S1 to S4 and 6 is radio R1.
void TestCsvImport::appliesEdits_data()
{
    QTest::addColumn<QStringList>("edits");
    // The TV names by number, and whether exporting again gives the edited
    // file back (rows sorted by number, as the export writes them).
    QTest::addColumn<QStringList>("tvOrder");
    QTest::addColumn<bool>("roundTrip");

    const QStringList order{u"S1"_s, u"S2"_s, u"S3"_s, u"S4"_s};
    QTest::newRow("name") << QStringList{u"3|Service Name|Das Erste, HD"_s}
                          << QStringList{u"S1"_s, u"Das Erste, HD"_s, u"S3"_s, u"S4"_s} << true;
    // Rows 2 and 3 take each other's numbers, so S1 and S2 change places.
    QTest::newRow("numbers swapped") << QStringList{u"2|Channel No.|2"_s, u"3|Channel No.|1"_s}
                                     << QStringList{u"S2"_s, u"S1"_s, u"S3"_s, u"S4"_s} << true;
    // One number typed over another: the edited channel goes there, the
    // others make room; its favourite entry moves with it.
    QTest::newRow("moved to the front") << QStringList{u"5|Channel No.|1"_s}
                                        << QStringList{u"S4"_s, u"S1"_s, u"S2"_s, u"S3"_s} << false;
    // Row 5 is S4, whose Scramble flag the empty Flags cell clears.
    QTest::newRow("flags set and cleared") << QStringList{u"2|Flags|Lock Skip AC3"_s, u"5|Flags|"_s} << order
                                           << true;
    // Emptying row 5 takes S4 out of News; row 6 puts radio R1 into Kids.
    QTest::newRow("favourites") << QStringList{u"2|Favorite Groups|News;Sport"_s, u"5|Favorite Groups|"_s,
                                               u"6|Favorite Groups|Kids"_s}
                                << order << true;
    QTest::newRow("radio name") << QStringList{u"6|Service Name|Radio Zwei"_s} << order << true;
    // S1 goes to 4 and S4 to 1 while S2 and S3 keep 2 and 3, so no channel has to make room and
    // the export comes back as edited.
    QTest::newRow("all at once") << QStringList{u"2|Channel No.|4"_s, u"5|Channel No.|1"_s,
                                                u"2|Service Name|Eins"_s, u"2|Flags|HDTV"_s,
                                                u"2|Favorite Groups|Kids"_s}
                                 << QStringList{u"S4"_s, u"S2"_s, u"S3"_s, u"Eins"_s} << true;
}

void TestCsvImport::appliesEdits()
{
    QFETCH(QStringList, edits);
    QFETCH(QStringList, tvOrder);
    QFETCH(bool, roundTrip);
    EditorFixture f;
    fill(f);
    const QByteArray csv = edited(exportOf(f), edits);
    const interchange::CsvImportReport report = interchange::ImportChannelCsv(f.store(), csv);
    QVERIFY2(report.changed(), qPrintable(report.summary()));
    // Five channel rows, header excluded, each matched to a channel.
    QCOMPARE(report.rows, 5);
    QCOMPARE(report.matched, 5);
    QCOMPARE(f.column(u"SELECT ServiceName FROM SatService WHERE ServiceType=0 ORDER BY ChannelNo"_s), tvOrder);
    // When numbers shifted the edited file no longer matches, so the favourite entries are checked
    // instead: News now holds TV 1, and the unnamed list 4 follows S1 to number 2.
    if (roundTrip)
        QCOMPARE(QString::fromUtf8(exportOf(f)), QString::fromUtf8(sortedLikeExport(csv)));
    else // S4's favourite entry followed it to number 1
        QCOMPARE(f.column(u"SELECT ListNo||':'||ServiceType||':'||ChannelNo FROM FavoriteListMember ORDER BY ListNo"_s),
                 (QStringList{u"1:0:1"_s, u"4:0:2"_s}));
}

// Each row is a form a spreadsheet may save: separator, quoting of every field, line end, byte
// order mark and encoding.
void TestCsvImport::spreadsheetFormsRoundTrip_data()
{
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("quoteAll");
    QTest::addColumn<QString>("newline");
    QTest::addColumn<bool>("bom");
    QTest::addColumn<bool>("windows1252");

    QTest::newRow("as exported") << QChar(u',') << false << u"\r\n"_s << true << false;
    QTest::newRow("semicolons, no mark, LF") << QChar(u';') << false << u"\n"_s << false << false;
    QTest::newRow("semicolons, every field quoted") << QChar(u';') << true << u"\r\n"_s << true << false;
    QTest::newRow("commas, Windows-1252") << QChar(u',') << false << u"\r\n"_s << false << true;
}

// Export, edit in a spreadsheet, save in its CSV form, import, export: the
// edited file again.
void TestCsvImport::spreadsheetFormsRoundTrip()
{
    QFETCH(QChar, separator);
    QFETCH(bool, quoteAll);
    QFETCH(QString, newline);
    QFETCH(bool, bom);
    QFETCH(bool, windows1252);
    EditorFixture f;
    fill(f);
    // The new name holds both separators and a non-ASCII letter so quoting and each encoding are
    // put to work; S3 and S1 swap to numbers 1 and 3.
    const QByteArray edit = edited(exportOf(f), {u"3|Service Name|Café; Bar, 2"_s, u"4|Flags|Skip"_s,
                                                 u"4|Channel No.|1"_s, u"2|Channel No.|3"_s,
                                                 u"5|Favorite Groups|Sport;Kids"_s});
    // Re-saved from the edited records, so only separator, quoting, line ends and encoding differ
    // from the edit.
    const QString text = written(recordsOf(edit), separator, quoteAll, newline);
    const QByteArray saved = (bom ? QByteArray("\xEF\xBB\xBF") : QByteArray())
        + (windows1252 ? ssu::toAnsi(text) : text.toUtf8());

    const interchange::CsvImportReport report = interchange::ImportChannelCsv(f.store(), saved);
    QVERIFY2(report.changed(), qPrintable(report.summary()));
    // Only the Windows-1252 form produces a note in the report.
    QCOMPARE(report.notes.size(), windows1252 ? 1 : 0);
    // Compared with the edit in export order, not with the re-saved text.
    QCOMPARE(QString::fromUtf8(exportOf(f)), QString::fromUtf8(sortedLikeExport(edit)));
}

void TestCsvImport::refusesBadRows_data()
{
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("message");

    // The copy of row 3 becomes row 7 and claims the same channel.
    QTest::newRow("a channel named twice") << QStringList{u"+3"_s} << u"Row 7 names the same TV channel as row 3."_s;
    // fill() has four TV channels and one radio channel, which sets the ranges the messages give.
    QTest::newRow("number 0") << QStringList{u"3|Channel No.|0"_s}
                              << u"Row 3: the channel number \"0\" is out of range; the TV channels run from 1 to 4."_s;
    QTest::newRow("number past the last") << QStringList{u"4|Channel No.|5"_s}
                                          << u"Row 4: the channel number \"5\" is out of range; "
                                             u"the TV channels run from 1 to 4."_s;
    QTest::newRow("radio number past the last") << QStringList{u"6|Channel No.|2"_s}
                                                << u"Row 6: the channel number \"2\" is out of range; "
                                                   u"the radio channels run from 1 to 1."_s;
    QTest::newRow("not a number") << QStringList{u"2|Channel No.|one"_s} << u"Row 2: \"one\" is not a channel number."_s;
    // The raw value opens a quote on row 4 that never closes, so reading fails before any row is
    // matched.
    QTest::newRow("quote never closed") << QStringList{u"4|Service Name|!\"S3"_s}
                                        << u"Row 4: a quoted field is not closed"_s;
    QTest::newRow("quote inside a field") << QStringList{u"3|Service Name|!S\"2"_s}
                                          << u"Row 3: a quote inside a field that does not start with one"_s;
    QTest::newRow("unknown flag") << QStringList{u"2|Flags|Lock Locked"_s}
                                  << u"Row 2: \"Locked\" is no flag; the flags are Lock, Scramble, Skip, AC3 and HDTV."_s;
    QTest::newRow("unknown favourite list") << QStringList{u"5|Favorite Groups|News;Movies"_s}
                                            << u"Row 5: there is no favourite list named \"Movies\"."_s;
    // 21 characters, one past the limit of 20.
    QTest::newRow("name too long") << QStringList{u"3|Service Name|123456789012345678901"_s}
                                   << u"Row 3: the name \"123456789012345678901\" is longer than 20 characters or "
                                      u"holds a quote."_s;
    // Renaming a header cell makes the column missing; the message names row 1.
    QTest::newRow("column missing") << QStringList{u"1|Service ID|SID"_s}
                                    << u"Row 1: the column \"Service ID\" is missing; the file needs the header row "
                                       u"that Export Channel List writes."_s;
}

void TestCsvImport::refusesBadRows()
{
    QFETCH(QStringList, edits);
    QFETCH(QString, message);
    EditorFixture f;
    fill(f);
    const QByteArray before = exportOf(f);
    // A good edit beside the bad one: nothing of the file is applied.
    const interchange::CsvImportReport report
        = interchange::ImportChannelCsv(f.store(), edited(before, QStringList{u"2|Service Name|Applied?"_s} + edits));
    QVERIFY(!report.ok());
    QCOMPARE(report.summary(), message + u"\nNothing was changed."_s);
    // The export is byte for byte as before, so the good edit in row 2 was not applied either.
    QCOMPARE(exportOf(f), before);
}

void TestCsvImport::listsRowsThatMatchNothing()
{
    EditorFixture f;
    fill(f);
    // Rows 3 to 5 change a value that identifies the channel; row 6 only renames the radio
    // channel, and row 2 is left as exported.
    const QByteArray csv = edited(exportOf(f), {u"3|Service ID|999"_s, u"4|Position|28.2E"_s, u"5|Type|Data"_s,
                                                u"6|Service Name|R2"_s, u"3|Service Name|Gone"_s});
    const interchange::CsvImportReport report = interchange::ImportChannelCsv(f.store(), csv);
    QVERIFY2(report.changed(), qPrintable(report.summary()));
    // S1 in row 2 and R1 in row 6 match; the three changed rows match nothing.
    QCOMPARE(report.matched, 2);
    // Each unmatched row is listed with the values the file gives, not the store's: row 3 shows
    // the name "Gone" and service id 999.
    QCOMPARE(report.unmatched,
             (QStringList{u"Row 3: TV 2 \"Gone\" (19.2E 11362 Vertical, service id 999)"_s,
                          u"Row 4: TV 3 \"S3\" (28.2E 11494 Vertical, service id 103)"_s,
                          u"Row 5: Data 4 \"S4\" (19.2E 11494 Vertical, service id 104)"_s}));
    // Never guessed: S2 keeps its name; the radio row was applied.
    QCOMPARE(f.column(u"SELECT ServiceName FROM SatService ORDER BY ServiceType, ChannelNo"_s),
             (QStringList{u"S1"_s, u"S2"_s, u"S3"_s, u"S4"_s, u"R2"_s}));
    QVERIFY(report.summary().contains(u"3 row(s) match no channel and were left alone:\nRow 3:"_s));
}

// A service the database holds twice (the same ids on the same transponder)
// is two channels: each row takes the one its number and name agree with.
void TestCsvImport::serviceKeptTwice()
{
    EditorFixture f;
    fill(f);
    // TV 2 takes TV 1's transponder, service id and PMT pid, so only number and name tell the two
    // apart.
    f.exec(u"UPDATE SatService SET TransportNo=1, ServiceID=101, pmtPID=1001 WHERE ServiceType=0 AND ChannelNo=2"_s);
    const QByteArray csv = edited(exportOf(f), {u"2|Service Name|First"_s, u"3|Service Name|Second"_s});
    const interchange::CsvImportReport report = interchange::ImportChannelCsv(f.store(), csv);
    QVERIFY2(report.changed(), qPrintable(report.summary()));
    QCOMPARE(f.column(u"SELECT ServiceName FROM SatService WHERE ServiceType=0 ORDER BY ChannelNo"_s),
             (QStringList{u"First"_s, u"Second"_s, u"S3"_s, u"S4"_s}));
}

// The field service list: exported, edited in known ways, imported and
// exported again, the edited file.
void TestCsvImport::fieldListRoundTrip()
{
    const QString path = testsupport::fieldDataFile(u"lamedb"_s);
    // Skipped when the field data file is not present.
    if (path.isEmpty())
        QSKIP(testsupport::noFieldData(u"lamedb"_s).constData());
    const auto file = lamedb::parseBytes(testsupport::readFile(path));
    QVERIFY(file);
    EditorFixture f;
    // The two lists exist before the import so the edit of row 30 can name them.
    f.exec(u"INSERT INTO FavoriteList VALUES (1,'News'), (2,'Sport')"_s);
    QVERIFY(!interchange::ImportServices(f.store(), *file).failed);
    const QByteArray before = exportOf(f);
    const QList<csv::Record> records = recordsOf(before);
    QVERIFY(records.size() > 100);
    // The first and the last TV channel change places.
    int lastTv = 0; // its row
    // Keeps the last TV row seen; a record's spreadsheet row is its index plus 1.
    for (int r = 1; r < records.size(); ++r)
        if (records[r].fields[0] == u"TV"_s)
            lastTv = r + 1;
    QVERIFY(lastTv > 30);
    // Row 2, the first TV channel, takes the last TV channel's number and that row takes 1, so the
    // two swap places.
    const QByteArray edit = edited(before, {u"2|Channel No.|%1"_s.arg(records.at(lastTv - 1).fields[1]),
                                            u"%1|Channel No.|1"_s.arg(lastTv), u"10|Service Name|Renamed"_s,
                                            u"20|Flags|Lock"_s, u"30|Favorite Groups|News;Sport"_s});
    const interchange::CsvImportReport report = interchange::ImportChannelCsv(f.store(), edit);
    QVERIFY2(report.changed() && report.unmatched.isEmpty(), qPrintable(report.summary()));
    // Every row but the header matches a channel.
    QCOMPARE(report.matched, int(records.size()) - 1);
    QCOMPARE(exportOf(f), sortedLikeExport(edit));
}

// The GUI-less test main: these tests build no widgets.
QTEST_GUILESS_MAIN(TestCsvImport)
#include "test_csvimport.moc"
