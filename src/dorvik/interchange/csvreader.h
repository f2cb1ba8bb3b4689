// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Reading CSV as spreadsheet programs write it: "," or ";" (or a tab)
// between fields, fields in double quotes where they hold a separator, a
// quote or a line break, a quote inside doubled, lines ended by CRLF or LF.
namespace csv {

struct Record {
    // As a spreadsheet numbers its rows: 1 for the first record, a blank
    // line a row of its own, a cell holding a line break still one row.
    int row = 0;
    QStringList fields;
};

// Text of a file: UTF-8 with or without a byte-order mark; bytes that are
// not UTF-8 are read as Windows-1252 (a spreadsheet's "CSV" without
// "UTF-8"), and legacy tells so.
QString decode(const QByteArray &bytes, bool *legacy = nullptr);

// The separator the first line uses: the one of ",", ";" and tab that it
// holds most often outside quotes; "," when it holds none.
QChar guessSeparator(const QString &text);

// The records of the text, blank lines left out (their rows still count).
// Nothing when a quote is broken: a quoted field that never ends, a quote
// inside a field that does not start with one, or text after a closing
// quote; error then names the row.
std::optional<QList<Record>> read(const QString &text, QChar separator, QString *error = nullptr);

} // namespace csv
