// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvreader.h"

#include "ssu/ansi.h"

#include <QStringDecoder>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace csv {

// Strips a UTF-8 byte-order mark, then decodes as strict UTF-8. On any invalid sequence the whole
// input, without the mark, is decoded by ssu::fromAnsi instead and *legacy is set; legacy may be
// null.
QString decode(const QByteArray &bytes, bool *legacy)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(view);
    const bool notUtf8 = utf8.hasError();
    if (legacy)
        *legacy = notUtf8;
    return notUtf8 ? ssu::fromAnsi(view) : text;
}

// Counts commas, semicolons and tabs on the first record, stopping at its first line break outside
// quotes. The most frequent wins; ties go to the earlier of comma, semicolon, tab, so a line with
// none of them yields a comma.
QChar guessSeparator(const QString &text)
{
    int counts[3] = {0, 0, 0};
    const QChar separators[3] = {u',', u';', u'\t'};
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r'))
            break;
        else if (!quoted)
            for (int i = 0; i < 3; ++i)
                counts[i] += c == separators[i];
    }
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (counts[i] > counts[best])
            best = i;
    return separators[best];
}

// Splits text into records of raw, untrimmed fields. Inside quotes "" is one literal quote and
// line breaks are kept in the field; outside, CRLF, CR or LF end a record. Records whose fields
// are all blank are dropped. row counts only line breaks outside quotes, and each record carries
// the row it began on. A stray or trailing quote refuses the text with that row.
std::optional<QList<Record>> read(const QString &text, QChar separator, QString *error)
{
    QList<Record> records;
    Record record{1, {}};
    QString field;
    int row = 1;
    // Where the field stands: not begun, inside quotes, after its closing
    // quote, or plain text.
    enum { Start, Quoted, Closed, Plain } state = Start;
    const auto fail = [&](int at, const QString &what) -> std::optional<QList<Record>> {
        if (error)
            *error = u"Row %1: %2"_s.arg(at).arg(what);
        return std::nullopt;
    };
    const auto endRecord = [&] {
        record.fields.append(field);
        field.clear();
        const bool blank = std::all_of(record.fields.cbegin(), record.fields.cend(),
                                       [](const QString &f) { return f.trimmed().isEmpty(); });
        if (!blank)
            records.append(record);
        record = Record{row, {}};
        state = Start;
    };
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (state == Quoted) {
            if (c == u'"') {
                if (i + 1 < size && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    state = Closed;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == separator) {
            record.fields.append(field);
            field.clear();
            state = Start;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
                ++i;
            ++row;
            endRecord();
        } else if (c == u'"') {
            if (state != Start)
                return fail(record.row, u"a quote inside a field that does not start with one"_s);
            state = Quoted;
        } else if (state == Closed) {
            return fail(record.row, u"text after the closing quote of a field"_s);
        } else {
            state = Plain;
            field += c;
        }
    }
    if (state == Quoted)
        return fail(record.row, u"a quoted field is not closed"_s);
    // The last record needs no line break after it. A trailing empty line adds nothing, and Closed
    // keeps a final "" field that would otherwise leave no trace.
    if (!field.isEmpty() || !record.fields.isEmpty() || state == Closed)
        endRecord();
    return records;
}

} // namespace csv
