// SPDX-License-Identifier: GPL-3.0-or-later
#include "privateprofile.h"

#include "ssu/ansi.h"
#include "wholefile.h"

#include <QFile>

#include <algorithm>
#include <limits>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Windows trims only spaces and tabs; other control characters are data.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// Callers pass Unicode, the file holds Windows-1252: names are compared as
// they will be stored, so a name with a character the code page lacks still
// finds the line it was written to instead of adding another one.
QString asStored(const QString &text)
{
    return ssu::fromAnsi(ssu::toAnsi(trimBlanks(text)));
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

int leadingInt(QStringView text)
{
    qsizetype i = 0;
    const bool negative = i < text.size() && text[i] == u'-';
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    // One past INT_MAX so that INT_MIN is reachable; further digits only
    // have to stay clamped, which keeps the sum far from overflowing.
    constexpr qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 magnitude = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        magnitude = std::min(magnitude * 10 + (text[i].unicode() - u'0'), limit);
    if (negative)
        return static_cast<int>(-magnitude);
    return static_cast<int>(std::min(magnitude, limit - 1));
}

// A file that is missing reads as empty. One that exists but cannot be read
// gives nothing: writing a key into it would otherwise replace every other
// setting it holds.
std::optional<QByteArray> readProfileFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

ProfileDocument::Line ProfileDocument::parseLine(QByteArray text, QByteArray end)
{
    Line line{std::move(text), std::move(end), Kind::Other, {}, {}};
    const QString decoded = ssu::fromAnsi(line.text);
    const QStringView body = trimBlanks(decoded);
    if (body.startsWith(u'[')) {
        // Windows takes the name up to the last ']'; a '[' line without one
        // is neither a section nor a key.
        const qsizetype close = body.lastIndexOf(u']');
        if (close > 0) {
            line.kind = Kind::Section;
            line.name = trimBlanks(body.sliced(1, close - 1)).toString();
        }
        return line;
    }
    const qsizetype equals = body.indexOf(u'=');
    if (body.startsWith(u';') || equals <= 0)
        return line;
    line.kind = Kind::Key;
    line.name = trimBlanks(body.first(equals)).toString();
    line.value = trimBlanks(body.sliced(equals + 1)).toString();
    return line;
}

ProfileDocument ProfileDocument::fromBytes(const QByteArray &bytes)
{
    ProfileDocument doc;
    const qsizetype firstBreak = bytes.indexOf('\n');
    if (firstBreak > 0 && bytes[firstBreak - 1] == '\r')
        doc.m_newline = "\r\n"_ba;
    else if (firstBreak >= 0)
        doc.m_newline = "\n"_ba;
    // Each line keeps its own end, so a file with mixed ends is written back
    // byte for byte; only lines we add follow the first line's style.
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', pos);
        qsizetype textEnd = lf < 0 ? bytes.size() : lf;
        const qsizetype next = lf < 0 ? bytes.size() : lf + 1;
        if (lf >= 0 && textEnd > pos && bytes[textEnd - 1] == '\r')
            --textEnd;
        doc.m_lines.append(parseLine(bytes.sliced(pos, textEnd - pos), bytes.sliced(textEnd, next - textEnd)));
        pos = next;
    }
    return doc;
}

ProfileDocument ProfileDocument::load(const QString &path)
{
    return fromBytes(readProfileFile(path).value_or(QByteArray()));
}

std::optional<ProfileDocument> ProfileDocument::loadForWriting(const QString &path)
{
    const std::optional<QByteArray> bytes = readProfileFile(path);
    if (!bytes)
        return std::nullopt;
    return fromBytes(*bytes);
}

bool ProfileDocument::differsFrom(const QString &path) const
{
    return !QFile::exists(path) || readProfileFile(path) != std::optional<QByteArray>(toBytes());
}

QByteArray ProfileDocument::toBytes() const
{
    QByteArray out;
    for (const Line &line : m_lines)
        out += line.text + line.end;
    return out;
}

bool ProfileDocument::save(const QString &path) const
{
    return writeWholeFile(path, toBytes());
}

qsizetype ProfileDocument::findSection(const QString &section) const
{
    const QString name = asStored(section);
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Kind::Section && sameName(m_lines[i].name, name))
            return i;
    return -1;
}

qsizetype ProfileDocument::sectionEnd(qsizetype sectionLine) const
{
    qsizetype i = sectionLine + 1;
    while (i < m_lines.size() && m_lines[i].kind != Kind::Section)
        ++i;
    return i;
}

qsizetype ProfileDocument::findKey(qsizetype sectionLine, const QString &key) const
{
    if (sectionLine < 0)
        return -1;
    const QString name = asStored(key);
    const qsizetype end = sectionEnd(sectionLine);
    for (qsizetype i = sectionLine + 1; i < end; ++i)
        if (m_lines[i].kind == Kind::Key && sameName(m_lines[i].name, name))
            return i;
    return -1;
}

bool ProfileDocument::hasKey(const QString &section, const QString &key) const
{
    return findKey(findSection(section), key) >= 0;
}

QString ProfileDocument::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const qsizetype line = findKey(findSection(section), key);
    if (line < 0)
        return defaultValue;
    return m_lines[line].value.left(kMaxValueLength);
}

int ProfileDocument::readInt(const QString &section, const QString &key, int defaultValue) const
{
    const qsizetype line = findKey(findSection(section), key);
    return line < 0 ? defaultValue : leadingInt(m_lines[line].value);
}

void ProfileDocument::insertLine(qsizetype index, const QString &text)
{
    Line line = parseLine(ssu::toAnsi(text), m_newline);
    // A file that did not end with a line end still does not after we add to
    // its end: the old last line gets one and the new line goes without.
    if (index == m_lines.size() && index > 0 && m_lines.last().end.isEmpty())
        std::swap(m_lines.last().end, line.end);
    m_lines.insert(index, std::move(line));
}

// Refuses what would read back as another section or key, or spill onto a
// second line: that would hide or shadow settings further down the file.
bool ProfileDocument::readsBackAs(const QString &section, const QString &key, const QString &value)
{
    const QString header = u'[' + section + u']';
    const QString keyLine = key + u'=' + value;
    if (section.isEmpty() || hasLineBreak(header) || hasLineBreak(keyLine))
        return false;
    const Line headerLine = parseLine(ssu::toAnsi(header), {});
    const Line entryLine = parseLine(ssu::toAnsi(keyLine), {});
    return headerLine.kind == Kind::Section && headerLine.name == section && entryLine.kind == Kind::Key
        && entryLine.name == key && entryLine.value == value;
}

bool ProfileDocument::writeString(const QString &section, const QString &key, const QString &value)
{
    const QString sectionName = asStored(section);
    const QString keyName = asStored(key);
    const QString stored = asStored(value);
    if (!readsBackAs(sectionName, keyName, stored))
        return false;
    const qsizetype sectionLine = findSection(sectionName);
    if (sectionLine < 0) {
        insertLine(m_lines.size(), u'[' + sectionName + u']');
        insertLine(m_lines.size(), keyName + u'=' + stored);
        return true;
    }
    const qsizetype existing = findKey(sectionLine, keyName);
    if (existing < 0) {
        // After the section's last key, so comments and blank lines that
        // separate it from the next section stay below its keys.
        qsizetype insertAt = sectionLine + 1;
        for (qsizetype i = insertAt; i < sectionEnd(sectionLine); ++i)
            if (m_lines[i].kind == Kind::Key)
                insertAt = i + 1;
        insertLine(insertAt, keyName + u'=' + stored);
    } else if (m_lines[existing].value != stored) {
        // An unchanged value keeps the line as its author formatted it.
        Line &line = m_lines[existing];
        line = parseLine(ssu::toAnsi(line.name + u'=' + stored), line.end);
    }
    return true;
}

QStringList ProfileDocument::sectionNames() const
{
    QStringList names;
    for (const Line &line : m_lines)
        if (line.kind == Kind::Section && !names.contains(line.name, Qt::CaseInsensitive))
            names.append(line.name);
    return names;
}

QStringList ProfileDocument::keyNames(const QString &section) const
{
    QStringList names;
    const qsizetype sectionLine = findSection(section);
    if (sectionLine < 0)
        return names;
    const qsizetype end = sectionEnd(sectionLine);
    for (qsizetype i = sectionLine + 1; i < end; ++i)
        if (m_lines[i].kind == Kind::Key && !names.contains(m_lines[i].name, Qt::CaseInsensitive))
            names.append(m_lines[i].name);
    return names;
}

namespace profile {

QString readString(const QString &path, const QString &section, const QString &key, const QString &defaultValue)
{
    return ProfileDocument::load(path).readString(section, key, defaultValue);
}

int readInt(const QString &path, const QString &section, const QString &key, int defaultValue)
{
    return ProfileDocument::load(path).readInt(section, key, defaultValue);
}

bool writeString(const QString &path, const QString &section, const QString &key, const QString &value)
{
    std::optional<ProfileDocument> doc = ProfileDocument::loadForWriting(path);
    if (!doc || !doc->writeString(section, key, value))
        return false;
    // Nothing to change: leave the file, and its time stamp, alone.
    return !doc->differsFrom(path) || doc->save(path);
}

} // namespace profile
