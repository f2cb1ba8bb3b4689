// SPDX-License-Identifier: GPL-3.0-or-later
#include "checkfile.h"

#include "platform/prompt.h"
#include "ssu/ssuheader.h"

#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace document {

dbcheck::Context ContextOf(const DatabaseFile &file, const STBInfo *receiver)
{
    dbcheck::Context context;
    context.fileType = file.type;
    context.dataBanks = file.banks;
    context.whole = file.whole;
    context.receiver = receiver;
    return context;
}

// The scratch folder holds the store's database and the parsed records. On every early return it
// goes out of scope and is removed; checked is destroyed first, so its store closes before that.
std::optional<CheckedFile> CheckFile(Prompt &prompt, const QString &path, const STBInfo *receiver)
{
    auto work = std::make_shared<QTemporaryDir>();
    if (!work->isValid()) {
        prompt.warning(u"Cannot make a scratch folder: "_s + work->errorString());
        return std::nullopt;
    }
    CheckedFile checked;
    // A store of its own, so checking never touches the window's working store.
    checked.store = CreateStore(prompt, work->filePath(u"check.db"_s));
    if (!checked.store)
        return std::nullopt;
    const std::optional<DatabaseFile> file = OpenFile(prompt, path, *checked.store, work->path());
    if (!file)
        return std::nullopt;
    checked.file = *file;
    checked.context = ContextOf(*file, receiver);
    checked.report = dbcheck::Check(*checked.store, checked.context);
    // Moved in last, and CheckedFile declares work before store, so the store is destroyed before
    // the folder is removed.
    checked.work = std::move(work);
    return checked;
}

// Only problems of Error severity are listed; lesser problems do not stop sending. A file that
// cannot be opened gives a single line instead of an empty list, so the caller never takes it for
// a clean check.
QStringList ErrorsBeforeSending(Prompt &prompt, const QString &path, const STBInfo &receiver)
{
    const std::optional<CheckedFile> checked = CheckFile(prompt, path, &receiver);
    if (!checked)
        return {u"The database cannot be read, so it was not checked."_s};
    QStringList errors;
    for (const dbcheck::Problem &p : checked->report.problems)
        if (p.severity == dbcheck::Severity::Error)
            errors << dbcheck::describe(p);
    return errors;
}

} // namespace document
