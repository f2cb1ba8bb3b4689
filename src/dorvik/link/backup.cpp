// SPDX-License-Identifier: GPL-3.0-or-later
#include "backup.h"

#include "link/transferlog.h"
#include "platform/prompt.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace backup {

namespace {

// The manifest to fill: a fresh one, or the one of the run to resume with
// the parts whose files no longer hold what it says marked missing again.
std::optional<backupset::Manifest> startManifest(Prompt &prompt, const STBInfo &receiver, const QString &dir,
                                                 bool resume)
{
    // Only the manifest's presence matters here: a fresh run into a folder that has one is refused
    // without reading it, so an earlier backup is never overwritten.
    const bool exists = QFileInfo::exists(QDir(dir).filePath(QLatin1String(backupset::kManifestName)));
    if (!resume) {
        if (exists) {
            prompt.warning(u"The folder "_s + QDir::toNativeSeparators(dir)
                           + u" already holds a backup. Resume it with --resume, or choose an empty folder."_s);
            return std::nullopt;
        }
        backupset::Manifest fresh;
        fresh.receiver = receiver;
        fresh.date = QDateTime::currentDateTimeUtc();
        // Every file starts missing, with size 0 and no CRC, in the order partsOf gives, so the
        // loop in run reads them all.
        for (const backupset::Part &part : backupset::partsOf(receiver))
            fresh.files.append(backupset::File{part, false, 0, QString()});
        return fresh;
    }
    QString why;
    std::optional<backupset::Manifest> old = backupset::readManifest(dir, &why);
    if (!old) {
        prompt.warning(u"There is no backup to resume in "_s + QDir::toNativeSeparators(dir) + u": "_s + why);
        return std::nullopt;
    }
    if (const QStringList differ = backupset::differences(old->receiver, receiver); !differ.isEmpty()) {
        prompt.warning(u"The backup in "_s + QDir::toNativeSeparators(dir)
                       + u" is of another receiver (its "_s + differ.join(u", "_s)
                       + u" differ); it cannot be resumed from this one."_s);
        return std::nullopt;
    }
    // Only files marked present are checked. One that fails checkFile (unreadable, or the wrong
    // size, CRC, type or bank) is read again rather than kept.
    for (backupset::File &file : old->files)
        if (file.present && !backupset::checkFile(dir, file).isEmpty())
            file.present = false;
    return old;
}

} // namespace

Result run(flashpart::Link &link, const STBInfo &receiver, const QString &dir, bool resume, const Events &events)
{
    Prompt &prompt = link.prompt;
    // mkpath also succeeds when the folder already exists, which a resumed run needs.
    if (!QDir().mkpath(dir)) {
        prompt.warning(u"Cannot make the backup folder "_s + QDir::toNativeSeparators(dir) + u'.');
        return Result::Refused;
    }
    std::optional<backupset::Manifest> manifest = startManifest(prompt, receiver, dir, resume);
    if (!manifest)
        return Result::Refused;
    // Written before any part is read, so even a run that stops at its first part leaves a
    // manifest behind. A resumed run also records here the parts checkFile marked missing again.
    if (!backupset::writeManifest(dir, *manifest)) {
        prompt.warning(u"Cannot write the backup's manifest in "_s + QDir::toNativeSeparators(dir) + u'.');
        return Result::Refused;
    }

    // count is the parts still missing when the run starts, and index counts only those read in
    // this run. For example, resuming with 3 of 20 parts missing reports parts 0, 1 and 2 of 3.
    const int count = int(manifest->missing().size());
    int index = 0;
    for (backupset::File &file : manifest->files) {
        if (file.present)
            continue;
        // Cancel is looked at between parts only; a part being received is left to
        // flashpart::receive.
        if (link.cancelled)
            return Result::Cancelled;
        if (events.partStarted)
            events.partStarted(index, count, file.part);
        const QString path = QDir(dir).filePath(backupset::fileNameOf(file.part));
        if (!flashpart::receive(link, file.part.fileType, file.part.bank, path)) {
            // A receive that failed because of Cancel is reported as Cancelled, without the
            // warning.
            if (link.cancelled)
                return Result::Cancelled;
            prompt.warning(u"Backup stopped at "_s + file.part.kind + u": %1 of %2 parts saved. "_s.arg(index).arg(count)
                           + events.resumeHint);
            return Result::Failed;
        }
        file.present = true;
        // Size and CRC are taken from the file as written. These are the values checkFile compares
        // against on a later resume.
        file.size = QFileInfo(path).size();
        file.crc = transferlog::fileCrc(path);
        if (!backupset::writeManifest(dir, *manifest)) {
            prompt.warning(u"Cannot write the backup's manifest in "_s + QDir::toNativeSeparators(dir) + u'.');
            return Result::Failed;
        }
        ++index;
    }
    // The count is all files of the backup, including those kept from an earlier run.
    prompt.information(u"Backup done: %1 parts of the receiver's flash in "_s.arg(manifest->files.size())
                       + QDir::toNativeSeparators(dir) + u'.');
    return Result::Done;
}

} // namespace backup
