// SPDX-License-Identifier: GPL-3.0-or-later
#include "restore.h"

#include "container/downloadrule.h"
#include "link/transferlog.h"
#include "platform/prompt.h"
#include "ssu/ssuheader.h"

#include <QDir>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace restore {

namespace {

// Lower goes first.
int rank(const backupset::Part &part)
{
    // Each file type maps to a rank that writeOrder sorts by, lowest first. Any type not listed
    // falls to the default and ranks 8, so it goes after everything else. For example, a Database
    // part (0) goes out before a FirstApplication part (7).
    switch (part.fileType) {
    case ssu::Database:
        return 0;
    case ssu::ShareBank:
        return 1;
    case ssu::PowerOnLogo:
    case ssu::TvLogo:
    case ssu::RadioLogo:
    case ssu::DefaultDatabase:
        return 2;
    case ssu::Cx:
        return 3;
    case ssu::Wallpaper:
        return 4;
    case ssu::SpecifiedBank:
        return 5;
    case ssu::SecondApplication:
        return 6;
    case ssu::FirstApplication:
        return 7;
    default: // the loader
        return 8;
    }
}

// Rank 2 is shared only by the power-on, TV and radio logos and the default database. Keeping this
// test on the rank means a type moved to another rank also stops counting here.
bool insideShareBanks(const backupset::Part &part)
{
    return rank(part) == 2;
}

QString folderName(const QString &dir)
{
    return QDir::toNativeSeparators(dir);
}

QString banksOf(const backupset::Part &part)
{
    // A count of 0 or 1 gives the single form. With firstBank 3 and bankCount 4 the result is
    // "banks 3-6", because the last bank is first + count - 1.
    if (part.bankCount <= 1)
        return u"bank %1"_s.arg(part.firstBank);
    return u"banks %1-%2"_s.arg(part.firstBank).arg(part.firstBank + part.bankCount - 1);
}

QString identityOf(const STBInfo &info)
{
    // An empty identity is shown as "(unknown)", so the summary never prints a blank after its
    // label.
    const QString identity = transferlog::receiverIdentity(info);
    return identity.isEmpty() ? u"(unknown)"_s : identity;
}

} // namespace

QList<backupset::File> writeOrder(const backupset::Manifest &manifest, const QStringList &only)
{
    QList<backupset::File> parts;
    for (const backupset::File &file : manifest.files) {
        // With no names, every file except the loader and the rank-2 types is kept. With names,
        // only the named kinds are kept, and they go out even if they are the loader or a rank-2
        // type.
        const bool named = only.contains(file.part.kind);
        if (only.isEmpty() ? (file.part.fileType != ssu::Loader && !insideShareBanks(file.part)) : named)
            parts.append(file);
    }
    // The sort is stable, so files of equal rank keep their manifest order. For example, several
    // single-bank files go out in the order the manifest lists them.
    std::stable_sort(parts.begin(), parts.end(), [](const backupset::File &a, const backupset::File &b) {
        return rank(a.part) < rank(b.part);
    });
    return parts;
}

std::optional<Plan> prepare(Prompt &prompt, const QString &dir, const Options &options)
{
    // Every refusal message starts with this prefix, which names the folder.
    const QString damaged = u"The backup in "_s + folderName(dir) + u" cannot be restored: "_s;
    QString why;
    std::optional<backupset::Manifest> manifest = backupset::readManifest(dir, &why);
    if (!manifest) {
        prompt.warning(damaged + u"its manifest cannot be read ("_s + why + u")."_s);
        return std::nullopt;
    }
    // An unknown name refuses the whole restore rather than quietly writing fewer parts than asked
    // for.
    for (const QString &kind : options.only) {
        if (!manifest->find(kind)) {
            prompt.warning(damaged + u"it has no part \""_s + kind + u"\"."_s);
            return std::nullopt;
        }
    }
    Plan plan{dir, *manifest, writeOrder(*manifest, options.only)};
    // Only parts that would be written must be present. An incomplete backup can therefore still
    // be restored with --only naming parts it holds.
    QStringList missing;
    for (const backupset::File &file : plan.parts)
        if (!file.present)
            missing.append(file.part.kind);
    if (!missing.isEmpty()) {
        prompt.warning(damaged + u"it is incomplete ("_s + missing.join(u", "_s)
                       + u" missing). Complete it with backup --resume, or name the parts to write with --only."_s);
        return std::nullopt;
    }
    // Every file the backup holds is checked, not only those to be written:
    // one damaged file says the folder as a whole cannot be trusted.
    for (const backupset::File &file : manifest->files) {
        // Absent files have nothing to check. Any absent file that was in the plan has already
        // been refused above, so only unwritten parts are skipped here.
        if (!file.present)
            continue;
        if (const QString wrong = backupset::checkFile(dir, file); !wrong.isEmpty()) {
            prompt.warning(damaged + wrong + u'.');
            return std::nullopt;
        }
    }
    // This test comes after the integrity checks, so a damaged folder is reported as damaged
    // first. An empty plan arises, for example, from a manifest holding only the loader with no
    // --only given.
    if (plan.parts.isEmpty()) {
        prompt.warning(damaged + u"it has nothing to write."_s);
        return std::nullopt;
    }
    return plan;
}

QString summary(const Plan &plan, const STBInfo &receiver, const Options &options)
{
    // Banks no part covers go one by one: a run of them is one entry.
    QStringList parts;
    // Collects consecutive SpecifiedBank numbers. The parts 3, 4, 5, 9 give "banks 3-5 one by one"
    // and then "bank 9".
    QList<int> single;
    const auto endRun = [&parts, &single] {
        if (single.size() == 1)
            parts.append(u"bank %1"_s.arg(single.first()));
        else if (!single.isEmpty())
            parts.append(u"banks %1-%2 one by one"_s.arg(single.first()).arg(single.last()));
        single.clear();
    };
    for (const backupset::File &file : plan.parts) {
        if (file.part.fileType == ssu::SpecifiedBank) {
            // A gap in the numbers closes the run before the new bank starts one.
            if (!single.isEmpty() && single.last() + 1 != file.part.bank)
                endRun();
            single.append(file.part.bank);
            continue;
        }
        // Any other part closes a pending run first, so the listed text follows the write order
        // exactly.
        endRun();
        parts.append(file.part.kind + u" ("_s + banksOf(file.part) + u')');
    }
    endRun();
    const QDateTime read = plan.manifest.date.toLocalTime();
    QString text = u"Restore the backup in "_s + folderName(plan.dir) + u" into the receiver?\n\n"_s
                   + u"Receiver on the line: "_s + identityOf(receiver) + u"\n"_s
                   + u"Backup of: "_s + identityOf(plan.manifest.receiver) + u", read "_s
                   + (read.isValid() ? read.toString(u"yyyy-MM-dd HH:mm"_s) : u"at an unknown time"_s) + u"\n\n"_s
                   + u"%1 %2 will be written, in this order: "_s.arg(plan.parts.size())
                         .arg(plan.parts.size() == 1 ? u"part"_s : u"parts"_s)
                   + parts.join(u", "_s) + u'.';
    const bool loaderKept = std::none_of(plan.parts.begin(), plan.parts.end(), [](const backupset::File &file) {
        return file.part.fileType == ssu::Loader;
    });
    // The note appears only when the backup holds a loader that this plan leaves unwritten.
    if (loaderKept && plan.manifest.find(u"loader"_s))
        text += u" The loader stays as it is."_s;
    if (options.verify)
        text += u" Each part is read back and compared after it is written."_s;
    text += u"\n\nWhat the receiver's flash holds in these parts now is replaced."_s;
    return text;
}

Result run(flashpart::Link &link, const STBInfo &receiver, const Plan &plan, const Options &options,
           const Events &events)
{
    Prompt &prompt = link.prompt;
    // Both refusal paths below return before any byte is sent, so Refused always means the
    // receiver's flash is untouched. The identity check is skipped only when force is set.
    if (const QStringList differ = backupset::differences(plan.manifest.receiver, receiver);
        !differ.isEmpty() && !options.force) {
        prompt.warning(u"The backup in "_s + folderName(plan.dir) + u" is of another receiver (its "_s
                       + differ.join(u", "_s) + u" differ). Nothing was written."_s);
        return Result::Refused;
    }
    for (const backupset::File &file : plan.parts) {
        // The header checks of the download rule; the data is the receiver's
        // own, proven whole by its CRC and the manifest, and goes back as it
        // was read, whether or not this program could open it.
        if (!CheckDownloadHeader(prompt, QDir(plan.dir).filePath(backupset::fileNameOf(file.part)), receiver)) {
            prompt.warning(u"The receiver does not take "_s + backupset::fileNameOf(file.part)
                           + u" of the backup. Nothing was written."_s);
            return Result::Refused;
        }
    }

    const int count = int(plan.parts.size());
    int notVerified = 0;
    for (int index = 0; index < count; ++index) {
        const backupset::File &file = plan.parts.at(index);
        const QString path = QDir(plan.dir).filePath(backupset::fileNameOf(file.part));
        // Both stops are checked only here, before a part starts. A null stopBetweenParts is
        // treated as never raised.
        if (link.cancelled || (events.stopBetweenParts && *events.stopBetweenParts))
            return Result::Cancelled;
        if (events.partStarted)
            events.partStarted(index, count, file);
        bool done = flashpart::send(link, path);
        if (done && options.verify) {
            if (events.verifyStarted)
                events.verifyStarted(index, count, file);
            const verify::Result checked = flashpart::verify(link, receiver, path);
            // Only Differs fails the part. NotVerified still counts as written and is tallied for
            // the closing message.
            done = checked != verify::Result::Differs;
            notVerified += checked == verify::Result::NotVerified ? 1 : 0;
        }
        if (!done) {
            // A cancel during the send or verify returns Cancelled without the partial-restore
            // warning. Otherwise index counts the parts already written: a failure at index 2 of 5
            // reports "2 of 5".
            if (link.cancelled)
                return Result::Cancelled;
            prompt.warning(u"Restore stopped at "_s + file.part.kind
                           + u": %1 of %2 parts written; the receiver's flash is only partly restored."_s.arg(index).arg(
                               count));
            return Result::Failed;
        }
    }
    prompt.information(u"Restore done: %1 %2 written%3."_s.arg(count)
                           .arg(count == 1 ? u"part"_s : u"parts"_s)
                           .arg(!options.verify ? QString()
                                : notVerified == 0 ? u" and verified"_s
                                                   : u", %1 not verified"_s.arg(notVerified)));
    return Result::Done;
}

} // namespace restore
