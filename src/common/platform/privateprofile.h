// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Profile (INI) files as Windows reads and writes them, so that settings and
// flash layout files move between our program and the Windows tools:
// - section and key names are matched without regard to case and may hold
//   blanks ("Vender Name"); blanks around names and values are ignored;
// - a value is read up to 1023 characters, surrounding blanks removed;
// - the first of duplicate sections or keys is the one read and written;
// - writing a key keeps every other section, key, comment and blank line of
//   the file as it was, and creates the file or the section when missing;
// - text is Windows-1252; the line ends of an existing file are kept, a new
//   file gets CR LF.
// QSettings escapes such keys and cannot be used for these files.
class ProfileDocument final {
public:
    static constexpr int kMaxValueLength = 1023;

    ProfileDocument() = default;
    // Parses the text of a profile file.
    static ProfileDocument fromBytes(const QByteArray &bytes);
    // Loads a file; a file that is missing or cannot be read gives an empty
    // document (reads then give their defaults).
    static ProfileDocument load(const QString &path);
    // The document to change and save back: empty for a missing file, nothing
    // for a file that exists but cannot be read (saving into it would drop
    // every setting it holds).
    static std::optional<ProfileDocument> loadForWriting(const QString &path);
    // Whether saving would change the file at path (its bytes as they are).
    bool differsFrom(const QString &path) const;

    QByteArray toBytes() const;
    // Writes the document through a temporary file renamed into place, so a
    // failed write leaves the old file whole. False when it cannot be written.
    bool save(const QString &path) const;

    bool hasKey(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // As GetPrivateProfileInt: the default when the key is missing; otherwise
    // the decimal number at the start of the value (an optional sign, then
    // digits), 0 when it does not start with one. Numbers beyond the range of
    // int are clamped to it.
    int readInt(const QString &section, const QString &key, int defaultValue) const;
    // Blanks around the value are dropped, as they would be on reading. False,
    // and the document unchanged, when a profile line cannot hold the names or
    // the value: an empty name, a line break, or a key that would read back
    // as something else ("a=b", ";a", "[a]").
    bool writeString(const QString &section, const QString &key, const QString &value);

    QStringList sectionNames() const;
    QStringList keyNames(const QString &section) const;

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        QByteArray text; // as in the file, without its line end
        QByteArray end;  // its own line end; empty on a last line without one
        Kind kind = Kind::Other;
        QString name;    // section or key name, blanks trimmed
        QString value;   // key value, blanks trimmed
    };
    static Line parseLine(QByteArray text, QByteArray end);
    static bool readsBackAs(const QString &section, const QString &key, const QString &value);
    qsizetype findSection(const QString &section) const;
    qsizetype sectionEnd(qsizetype sectionLine) const;
    qsizetype findKey(qsizetype sectionLine, const QString &key) const;
    void insertLine(qsizetype index, const QString &text);

    QList<Line> m_lines;
    QByteArray m_newline = "\r\n"; // for lines we add
};

// One-call forms, as the Windows profile functions are used: each reads or
// writes the file at path.
namespace profile {
QString readString(const QString &path, const QString &section, const QString &key, const QString &defaultValue = {});
int readInt(const QString &path, const QString &section, const QString &key, int defaultValue);
// False when the file cannot be read or written, or the line cannot be held
// (see ProfileDocument::writeString); the old file is then unchanged.
[[nodiscard]] bool writeString(const QString &path, const QString &section, const QString &key, const QString &value);
} // namespace profile
