// SPDX-License-Identifier: GPL-3.0-or-later
#include "interchangecommands.h"

#include "filemenuitems.h"
#include "interchangehost.h"

#include "interchange/channelcsv.h"
#include "channelprint.h"
#include "frmimportsatellites.h"
#include "frmimportservicelist.h"
#include "frmupdatetransponders.h"
#include "interchange/channelcsvimport.h"
#include "interchange/importer.h"
#include "interchange/referencelist.h"
#include "interchange/servicelistimport.h"
#include "interchange/transponderupdate.h"
#include "editor/ui/frmdatabase.h"
#include "platform/filechooser.h"
#include "platform/prompt.h"
#include "platform/wholefile.h"
#include "state/documentstate.h"
#include "store/store.h"
#include "widgets/waitcursor.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QMainWindow>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QSqlQuery>


using namespace Qt::Literals::StringLiterals;

namespace {

// Turns a chosen path into the file's bytes. An empty path gives nothing and shows no message. A
// path that cannot be read gives nothing and shows the reader's error under the title "Error".
// Callers can therefore pass the file dialog's result straight in and only check the optional.
std::optional<QByteArray> readAll(Prompt &prompt, const QString &path)
{
    if (path.isEmpty())
        return std::nullopt; // the user cancelled the file dialog
    QString error;
    std::optional<QByteArray> bytes = interchange::ReadListFile(path, &error);
    if (!bytes)
        prompt.warning(error, u"Error"_s);
    return bytes;
}

// Fills a file dialog request and runs it; an empty result means the dialog was cancelled. Only
// Save dialogs ask before overwriting, so Open dialogs never warn about an existing file.
QString chooseFile(FileChooser &chooser, FileDialogRequest::Mode mode, const QString &title, const QString &filter,
                   const QString &extension, const QString &name = {})
{
    FileDialogRequest request;
    request.mode = mode;
    request.title = title;
    request.filter = filter;
    request.defaultExtension = extension;
    request.fileName = name;
    request.overwritePrompt = mode == FileDialogRequest::Mode::Save;
    return chooser.choose(request);
}

// A satellites.xml the user chooses, read and parsed; nothing when the
// dialog was cancelled or the file cannot be used (the user was told why).
std::optional<satellitesxml::File> chooseSatelliteList(Prompt &prompt, FileChooser &chooser, const QString &title)
{
    // Cancelled or unreadable files stop here; readAll has already told the user about a read
    // error.
    const std::optional<QByteArray> bytes =
        readAll(prompt, chooseFile(chooser, FileDialogRequest::Mode::Open, title,
                                   u"Satellite Lists (*.xml)|*.xml|All Files (*.*)|*.*"_s, u"xml"_s));
    if (!bytes)
        return std::nullopt;
    QString error;
    std::optional<satellitesxml::File> file = satellitesxml::parse(*bytes, &error);
    // A parse failure is reported under the caller's title, not "Error", so the user sees which
    // command failed.
    if (!file)
        prompt.warning(error, title);
    return file;
}

} // namespace

// Parented to the host window, so these commands are deleted with it. Every menu lambda captures
// this, which is why the window must outlive no command.
InterchangeCommands::InterchangeCommands(InterchangeHost &host, Prompt &prompt, FileChooser &chooser)
    : QObject(&host.hostWindow())
    , m_host(host)
    , m_prompt(prompt)
    , m_chooser(chooser)
{
    // They act on the open database only.
    AddDatabaseFileMenuItems(
        host, this,
        {{u"mnuFile_ImportSatellites"_s, u"Import Satellites..."_s, [this] { importSatellites(); }},
         {u"mnuFile_ImportServices"_s, u"Import Service List..."_s, [this] { importServiceList(); }},
         {u"mnuFile_UpdateTransponders"_s, u"Update Transponders..."_s, [this] { updateTransponders(); }},
         {u"mnuFile_ApplyReference"_s, u"Apply Reference List..."_s, [this] { applyReferenceList(); }},
         {u"mnuFile_ImportCsv"_s, u"Import CSV..."_s, [this] { importChannelList(); }},
         {u"mnuFile_ExportCsv"_s, u"Export Channel List..."_s, [this] { exportChannelList(); }},
         {u"mnuFile_ExportPdf"_s, u"Export PDF..."_s, [this] { exportPdf(); }},
         {u"mnuFile_Print"_s, u"Print..."_s, [this] { printChannelList(); }}});
}

// The returned index follows the order of items: 0 TV, 1 Radio, 2 TV and Radio (only when
// offerBoth), matching the header's contract. The combo box is not editable, so textValue is
// always one of items.
int InterchangeCommands::askListType(const QString &title, bool offerBoth)
{
    QStringList items{u"TV"_s, u"Radio"_s};
    if (offerBoth)
        items << u"TV and Radio"_s;
    QInputDialog dialog(&m_host.hostWindow());
    dialog.setWindowTitle(title);
    dialog.setLabelText(u"Channel list:"_s);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    // Wide enough for its title bar to show the whole title, with room for
    // the title bar's own buttons.
    dialog.setMinimumWidth(dialog.fontMetrics().horizontalAdvance(title) * 3 / 2 + 160);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    return int(items.indexOf(dialog.textValue()));
}

// Shared ending of every command that altered the store: mark the database modified, bring its
// window forward if there is one, then show the summary.
void InterchangeCommands::changed(const QString &summary, const QString &title)
{
    // When the active database type is 0, 13 is passed as the file type instead.
    const int type = m_host.documentState().docs.m_DBActiveType;
    m_host.setModified(type ? type : 13);
    if (frmDatabase *database = m_host.databaseView())
        database->activate();
    m_prompt.information(summary, title);
}

void InterchangeCommands::reportImport(const interchange::ImportReport &report, const QString &title)
{
    if (report.changed())
        changed(report.summary(), title);
    else
        m_prompt.warning(report.summary(), title);
}

// Flow: pick and parse a satellites.xml, let the user tick satellites, import them, then report
// both the import's results and the entries the parser had skipped.
void InterchangeCommands::importSatellites()
{
    if (!DatabaseOpen(m_host))
        return;
    const QString title = u"Import Satellites"_s;
    const std::optional<satellitesxml::File> file = chooseSatelliteList(m_prompt, m_chooser, title);
    if (!file)
        return;
    // Longitudes already in SatNetwork, handed to the dialog. If the query fails the set stays
    // empty and the dialog sees no satellite as present.
    QSet<int> present;
    QSqlQuery query(m_host.store()->database());
    if (query.exec(u"SELECT Longitude FROM SatNetwork"_s))
        while (query.next())
            present.insert(query.value(0).toInt());
    frmImportSatellites dialog(file->satellites, present, &m_host.hostWindow());
    // Accepting with nothing ticked is treated like Cancel: no import and no message.
    if (dialog.exec() != QDialog::Accepted || dialog.chosen().isEmpty())
        return;
    interchange::ImportReport report;
    {
        WaitCursor wait;
        report = interchange::ImportSatellites(*m_host.store(), dialog.chosen());
    }
    // Lines the XML parser rejected are added to the import's own skips, so one summary covers
    // both.
    report.skipped += file->skipped;
    report.skipReasons += file->reasons;
    reportImport(report, title);
}

// The user picks the lamedb; ReadServiceListFiles collects its companion files. Any error there
// ends the command with a warning before the store is touched.
void InterchangeCommands::importServiceList()
{
    if (!DatabaseOpen(m_host))
        return;
    const QString title = u"Import Service List"_s;
    const QString path = chooseFile(m_chooser, FileDialogRequest::Mode::Open, title,
                                    u"Service Lists (lamedb*)|lamedb*|All Files (*.*)|*.*"_s, QString());
    if (path.isEmpty())
        return;
    // The bouquets and the satellites.xml beside the lamedb come along.
    QString error;
    const auto files = interchange::ReadServiceListFiles(path, &error);
    if (!files) {
        m_prompt.warning(error, title);
        return;
    }
    // DVB-S2 transponders come along only when the user says so.
    interchange::ImportOptions options;
    // The options dialog appears only when the list needs it; otherwise includeDvbS2 keeps its
    // default. Cancelling the dialog imports nothing.
    if (frmImportServiceList::needed(files->services)) {
        frmImportServiceList dialog(files->services, &m_host.hostWindow());
        if (dialog.exec() != QDialog::Accepted)
            return;
        options.includeDvbS2 = dialog.includeDvbS2();
    }
    interchange::ImportReport report;
    {
        WaitCursor wait;
        report = interchange::ImportServiceList(*m_host.store(), *files, options);
    }
    reportImport(report, title);
}

// Planning is separate from applying: PlanTransponderUpdate compares the list with the store, the
// dialog shows the plan, and only the ticked changes reach ApplyTransponderUpdate.
void InterchangeCommands::updateTransponders()
{
    if (!DatabaseOpen(m_host))
        return;
    const QString title = u"Update Transponders"_s;
    const std::optional<satellitesxml::File> file = chooseSatelliteList(m_prompt, m_chooser, title);
    if (!file)
        return;
    const interchange::TransponderPlan plan = interchange::PlanTransponderUpdate(*m_host.store(), file->satellites, {});
    // Zero satellites compared means no longitude of the list matched the database. This is a
    // warning, unlike the "up to date" case below, where satellites matched but nothing differs.
    if (!plan.satellitesCompared) {
        m_prompt.warning(u"No satellite of the database is in this satellite list."_s, title);
        return;
    }
    if (plan.changes.isEmpty()) {
        m_prompt.information(u"The transponders of the %1 satellite(s) in the list are up to date."_s.arg(
                                 plan.satellitesCompared),
                             title);
        return;
    }
    frmUpdateTransponders dialog(plan, &m_host.hostWindow());
    if (dialog.exec() != QDialog::Accepted || dialog.chosen().isEmpty())
        return;
    interchange::TransponderUpdateReport report;
    {
        WaitCursor wait;
        report = interchange::ApplyTransponderUpdate(*m_host.store(), dialog.chosen());
    }
    // Three outcomes: a failure warns; any change, addition or removal marks the database
    // modified; a run that changed nothing only informs.
    if (!report.ok())
        m_prompt.warning(report.summary(), title);
    else if (report.changed + report.added + report.removed > 0)
        changed(report.summary(), title);
    else
        m_prompt.information(report.summary(), title);
}

// The whole CSV is read into memory and handed to ImportChannelCsv. Its report decides whether
// this warns, marks the database modified or only informs.
void InterchangeCommands::importChannelList()
{
    if (!DatabaseOpen(m_host))
        return;
    const QString title = u"Import CSV"_s;
    const std::optional<QByteArray> bytes = readAll(
        m_prompt, chooseFile(m_chooser, FileDialogRequest::Mode::Open, title,
                             u"CSV Files (*.csv)|*.csv|All Files (*.*)|*.*"_s, u"csv"_s));
    if (!bytes)
        return;
    interchange::CsvImportReport report;
    {
        WaitCursor wait;
        report = interchange::ImportChannelCsv(*m_host.store(), *bytes);
    }
    if (!report.ok())
        m_prompt.warning(report.summary(), title);
    else if (report.changed())
        changed(report.summary(), title);
    else
        m_prompt.information(report.summary(), title);
}

void InterchangeCommands::applyReferenceList()
{
    if (!DatabaseOpen(m_host))
        return;
    const QString title = u"Apply Reference List"_s;
    // No "both" entry is offered here, so type is 0 or 1 and the reference list reorders a single
    // list.
    const int type = askListType(title, false);
    if (type < 0)
        return;
    const std::optional<QByteArray> bytes = readAll(
        m_prompt, chooseFile(m_chooser, FileDialogRequest::Mode::Open, title,
                             u"Reference Lists (*.csv *.txt)|*.csv;*.txt|All Files (*.*)|*.*"_s, QString()));
    if (!bytes)
        return;
    const interchange::ReferenceList list = interchange::ParseReferenceList(QString::fromUtf8(*bytes));
    // A file with no readable entries stops before the store is touched. A file with some readable
    // entries goes on, and its unreadable lines are counted in the summary below.
    if (list.entries.isEmpty()) {
        m_prompt.warning(u"The file holds no lines of the form number;name;ONID-TSID-SID."_s, title);
        return;
    }
    interchange::ReorderReport report;
    {
        WaitCursor wait;
        report = interchange::ApplyReferenceList(*m_host.store(), type, list);
    }
    QString summary = report.summary();
    if (list.skipped)
        summary += u"\n%1 line(s) of the reference list could not be read and were skipped."_s.arg(list.skipped);
    // Any result without failures goes through changed, which marks the database modified.
    if (report.failed)
        m_prompt.warning(summary, title);
    else
        changed(summary, title);
}

void InterchangeCommands::exportChannelList()
{
    if (!DatabaseOpen(m_host))
        return;
    const QString title = u"Export Channel List"_s;
    const int type = askListType(title, true);
    if (type < 0)
        return;
    const QString path = chooseFile(m_chooser, FileDialogRequest::Mode::Save, title,
                                    u"CSV Files (*.csv)|*.csv"_s, u"csv"_s, u"channels.csv"_s);
    if (path.isEmpty())
        return;
    // Type 2 ("TV and Radio") becomes nullopt, so both lists are exported; 0 or 1 is passed on as
    // that single list.
    const QByteArray csv = interchange::ChannelListCsv(*m_host.store(), type == 2 ? std::nullopt : std::optional<int>(type));
    if (!writeWholeFile(path, csv)) {
        m_prompt.warning(u"Write to "_s + path + u" failed!"_s, title);
        return;
    }
    // A successful export is reported only in the status bar, not in a message box.
    m_host.setStatusText(u"Channel list exported to "_s + QDir::toNativeSeparators(path));
}

void InterchangeCommands::exportPdf()
{
    if (!DatabaseOpen(m_host))
        return;
    const QString title = u"Export PDF"_s;
    const int type = askListType(title, true);
    if (type < 0)
        return;
    const QString path = chooseFile(m_chooser, FileDialogRequest::Mode::Save, title, u"PDF Files (*.pdf)|*.pdf"_s,
                                    u"pdf"_s, u"channels.pdf"_s);
    if (path.isEmpty())
        return;
    // Written beside the target and put in place whole, so a failure leaves
    // an older file as it was.
    const QString temporary = path + u".part"_s;
    bool printed = false;
    {
        WaitCursor wait;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(temporary);
        printer.setPageOrientation(QPageLayout::Landscape);
        printed = interchange::PrintChannelList(*m_host.store(), type == 2 ? std::nullopt : std::optional<int>(type),
                                                m_host.documentState().docs.m_strDBActiveFile, printer);
    }
    // QFile::rename does not replace an existing file, so the old target is removed first, and
    // only once printing succeeded.
    if (printed)
        QFile::remove(path);
    // Any failure, including printing that reported success but made no file, removes the partial
    // file and warns.
    if (!printed || !QFile::exists(temporary) || !QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        m_prompt.warning(u"Write to "_s + path + u" failed!"_s, title);
        return;
    }
    m_host.setStatusText(u"Channel list exported to "_s + QDir::toNativeSeparators(path));
}

void InterchangeCommands::printChannelList()
{
    if (!DatabaseOpen(m_host))
        return;
    const QString title = u"Print"_s;
    const int type = askListType(title, true);
    if (type < 0)
        return;
    // The print dialog may switch this printer to file output; the check below tells the two cases
    // apart.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, &m_host.hostWindow());
    if (dialog.exec() != QDialog::Accepted)
        return;
    bool printed = false;
    {
        WaitCursor wait;
        printed = interchange::PrintChannelList(*m_host.store(), type == 2 ? std::nullopt : std::optional<int>(type),
                                                m_host.documentState().docs.m_strDBActiveFile, printer);
    }
    if (!printed) {
        m_prompt.warning(u"The printer could not be started."_s, title);
        return;
    }
    // Printing to a file is a choice of the print dialog: say which file.
    m_host.setStatusText(printer.outputFileName().isEmpty()
                             ? u"Channel list sent to the printer "_s + printer.printerName()
                             : u"Channel list printed to "_s + QDir::toNativeSeparators(printer.outputFileName()));
}
