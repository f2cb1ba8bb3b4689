// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogfilechooser.h"

#include <QFileDialog>

using namespace Qt::Literals::StringLiterals;

// m_parent is a QPointer, so a parent deleted later turns null and the dialog then opens without
// one.
DialogFileChooser::DialogFileChooser(QWidget *parent)
    : m_parent(parent)
{
}

QString DialogFileChooser::toQtFilter(const QString &classicFilter)
{
    const QStringList parts = classicFilter.split(u'|');
    QStringList filters;
    // Works on description and pattern pairs; an unpaired last part is ignored.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        // An empty description ends the list, which is how the trailing "||" terminates it.
        if (description.isEmpty())
            break;
        QString patterns = parts[i + 1].trimmed();
        // Classic filters separate patterns with ';', Qt's with spaces.
        patterns.replace(u';', u' ');
        // "Desc (*.a)" stays as it is because it already shows "(*.a)"; "Other" with "*.b" becomes
        // "Other (*.b)".
        filters << (description.contains(u'(' + patterns + u')') ? description
                                                                   : description + u" ("_s + patterns + u')');
    }
    return filters.join(u";;"_s);
}

QString DialogFileChooser::choose(const FileDialogRequest &request)
{
    QFileDialog dialog(m_parent, request.title, request.folder, toQtFilter(request.filter));
    const bool save = request.mode == FileDialogRequest::Mode::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.defaultExtension);
    // The overwrite question is switched off unless the request asks for it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    // Cancelling, or accepting with nothing selected, gives "".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
