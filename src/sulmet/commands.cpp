// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"

#include "converter.h"
#include "platform/prompt.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace sulmet {

namespace {

// Tells the two source layouts apart by their header; -1 means DetectSsuLayout has already shown
// the reason, so nothing more is reported.
bool convertSsuToSuper(Prompt &prompt, const QString &source, const QString &target)
{
    switch (DetectSsuLayout(prompt, source)) {
    case 0:
        return ConvertSsuToSuper(prompt, source, target);
    case 1:
        return ConvertSsu10ToSuper(prompt, source, target);
    default:
        return false;
    }
}

void reportSuccess(Prompt &prompt, const QString &newName, bool withIcon)
{
    const QString text = u"Convert Successful!! The new file name is "_s + newName + u"!"_s;
    if (withIcon)
        prompt.information(text, u"Sulmet"_s);
    else
        prompt.plain(text, u"Sulmet"_s);
}

} // namespace

// suffix is the text after the last dot, so "a.b.ssu" gives "ssu" and a name without a dot gives
// an empty extension.
SourceChoice SourceChoice::fromPath(const QString &path)
{
    const QFileInfo info(path);
    return {path, info.fileName(), info.suffix()};
}

QString outputFileName(const SourceChoice &source, Direction direction)
{
    // Drops the extension and its dot from the name: "chan.ssu" with ToSuper gives "chan_su.ssu",
    // and "image.bin" with ToSsu10 gives "image_crd.ssu".
    const qsizetype stem = source.extension.isEmpty() ? source.fileName.size()
                                                      : source.fileName.size() - source.extension.size() - 1;
    return source.fileName.left(stem) + (direction == Direction::ToSuper ? u"_su"_s : u"_crd"_s) + u".ssu"_s;
}

QString outputPath(const SourceChoice &source, Direction direction)
{
    // The target goes into the source's folder, so a relative source path gives a relative target
    // path.
    return QFileInfo(source.path).dir().filePath(outputFileName(source, direction));
}

Outcome convert(Prompt &prompt, const SourceChoice &source, Direction direction, bool defaultHeader)
{
    const bool isSsu = source.extension == u"ssu"_s;
    const bool isBin = source.extension == u"bin"_s;
    // Extensions are compared exactly and case-sensitively, so "SSU" or "Bin" count as not
    // applicable.
    if (source.path.isEmpty() || (!isSsu && !isBin))
        return Outcome::NotApplicable;

    const QString target = outputPath(source, direction);
    bool ok = false;
    if (direction == Direction::ToSuper)
        ok = isSsu ? convertSsuToSuper(prompt, source.path, target) : ConvertBinToSuper(prompt, source.path, target);
    else if (isSsu)
        ok = CheckSsuForSsu10(prompt, source.path) && ConvertSsuToSsu10(source.path, target, prompt, defaultHeader);
    else
        ok = ConvertBinToSsu10(prompt, source.path, target);
    if (!ok)
        return Outcome::Failed;

    // Only an SSU file made into a Super SSU 2.0 file reports with an icon.
    reportSuccess(prompt, outputFileName(source, direction), direction == Direction::ToSuper && isSsu);
    return Outcome::Converted;
}

} // namespace sulmet
