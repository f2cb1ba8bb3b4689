// SPDX-License-Identifier: GPL-3.0-or-later
#include "safeflashcommands.h"

#include "link/backup.h"
#include "link/connect.h"
#include "link/linksession.h"
#include "link/linkthread.h"
#include "link/qtserialport.h"
#include "link/restore.h"
#include "link/serialsettings.h"
#include "link/transferlog.h"
#include "link/verify.h"
#include "linkhost.h"
#include "platform/prompt.h"
#include "rememberingprompt.h"
#include "state/documentstate.h"
#include "state/stbinfo.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <atomic>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each part ends with its verdict ("Update Success!", "Verified: ..."),
// which would ask for a click after every part. Boxes that only inform are
// held back, and the last one, the summary of a run that went through, is
// shown when the run ends. Warnings and errors are held as well: a run stops
// at its first failure, and what the engine, the part and the run each say
// about it is shown as one message once the run is over. Questions go
// through at once.
class HeldMessages final : public Prompt {
public:
    // The inner prompt is held by reference, so it must outlive this object; in runParts both live
    // on the same stack frame.
    explicit HeldMessages(Prompt &inner) : m_inner(inner) {}
    prompt::Answer ask(const prompt::Message &message) override
    {
        // A box with more than an OK button is a question the engine waits on, so it goes straight
        // to the inner prompt and its real answer comes back.
        if (message.buttons != prompt::Buttons::Ok)
            return m_inner.ask(message);
        // Each informative box replaces the one held before, so only the last survives. For
        // example, three parts each saying "Update Success!" followed by a run summary leave only
        // the summary in held.
        if (message.icon == prompt::Icon::Information)
            held = message;
        else
            failures.append(message);
        // Held boxes are answered as though OK were clicked, so the link thread goes on without
        // waiting for the user.
        return prompt::Answer::Ok;
    }
    // The failures as one box: their texts in the order they came, with the
    // gravest icon among them.
    std::optional<prompt::Message> failure() const
    {
        // With no failure, nothing extra is shown when the run ends.
        if (failures.isEmpty())
            return std::nullopt;
        // The first failure gives the title and the buttons; only the icon may be raised, and the
        // text is replaced by the joined texts.
        prompt::Message one = failures.constFirst();
        QStringList texts;
        for (const prompt::Message &m : failures) {
            texts.append(m.text);
            // One Critical among warnings makes the whole box Critical. For example, a warning
            // followed by a critical gives one Critical box with both texts, separated by a blank
            // line.
            if (m.icon == prompt::Icon::Critical)
                one.icon = m.icon;
        }
        one.text = texts.join(u"\n\n"_s);
        return one;
    }
    std::optional<prompt::Message> held;
    QList<prompt::Message> failures;

private:
    Prompt &m_inner;
};

} // namespace

// Parented to the host window, so it goes away with it. The defaults below are the real serial
// port with a steady clock, the real presence check and a folder dialog; each can be replaced
// through its setter.
SafeFlashCommands::SafeFlashCommands(LinkHost &window, Prompt &prompt, QString settingsFile, QString logFile)
    : QObject(&window.hostWindow())
    , m_window(window)
    , m_prompt(prompt)
    , m_settingsFile(std::move(settingsFile))
    , m_logFile(std::move(logFile))
{
    // A new port and clock are made for each run, inside runParts' link-thread body, so no port is
    // held between runs.
    m_lineFactory = [] {
        return frmXModem::Line{std::make_unique<QtSerialPort>(), std::make_unique<SteadyClock>()};
    };
    m_portPresent = PortPresent;
    m_chooseFolder = [this](const QString &caption) {
        return QFileDialog::getExistingDirectory(&m_window.hostWindow(), caption);
    };
    // A command is wired only when the window has its action; a missing action leaves just that
    // command out.
    if (QAction *action = window.commandAction(u"mnuOpt_Backup"_s))
        connect(action, &QAction::triggered, this, [this] { backupReceiver(); });
    if (QAction *action = window.commandAction(u"mnuOpt_Restore"_s))
        connect(action, &QAction::triggered, this, [this] { restoreReceiver(); });
    if (QAction *action = window.commandAction(u"mnuHelp_TransferLog"_s))
        connect(action, &QAction::triggered, this, [this] { showTransferLog(); });
    if (QAction *action = window.commandAction(u"mnuOpt_VerifyAfterWriting"_s)) {
        // The check mark starts from the settings file, and every toggle writes it straight back.
        // A failed write only warns, and the check mark stays as the user set it.
        action->setCheckable(true);
        action->setChecked(verify::afterWriting(m_settingsFile));
        connect(action, &QAction::toggled, this, [this](bool on) {
            if (!verify::setAfterWriting(m_settingsFile, on))
                m_prompt.warning(u"The settings file cannot be written: "_s + QDir::toNativeSeparators(m_settingsFile));
        });
    }
}

// Locks or unlocks the toolbar, the tab bar and the File and Command menus, so no other command
// can reach the port or the documents during a run.
void SafeFlashCommands::setLocked(bool locked)
{
    QMainWindow &window = m_window.hostWindow();
    if (auto *toolbar = window.findChild<QToolBar *>(u"Toolbar1"_s))
        toolbar->setEnabled(!locked);
    if (auto *tabs = window.findChild<QTabBar *>(u"tabDvbs"_s))
        tabs->setEnabled(!locked);
    // The menu's own action is disabled, which greys its title in the menu bar and keeps the menu
    // from opening.
    for (const QString &name : {u"mnuFile"_s, u"mnuOpt"_s})
        if (auto *menu = window.findChild<QMenu *>(name))
            menu->menuAction()->setEnabled(!locked);
}

// Writes one service-record entry: the UTC time, the linked receiver's identity, the port from the
// settings, the folder and an outcome word.
void SafeFlashCommands::record(const QString &action, const QString &folder, bool done, bool cancelled,
                               const QString &message)
{
    transferlog::Entry entry;
    entry.time = QDateTime::currentDateTimeUtc();
    entry.action = action;
    entry.receiver = transferlog::receiverIdentity(m_window.linkSession().info());
    entry.port = CommPortName(m_window.commSettings());
    entry.file = folder;
    // Cancelled wins over done. Otherwise done gives "done" and anything else gives "failed".
    entry.outcome = cancelled ? u"cancelled"_s : done ? u"done"_s : u"failed"_s;
    entry.message = message;
    QString why;
    // A log that cannot be written only brings a warning; the backup or restore has already
    // happened by then.
    if (!transferlog::append(m_logFile, entry, &why))
        m_prompt.warning(u"The transfer log cannot be written: "_s + why);
}

bool SafeFlashCommands::runParts(Prompt &shown, const QString &title, bool cancelMidPart, std::atomic_bool &stop,
                                 const Work &work, const std::function<QString(const QString &port)> &lost)
{
    // Busy, bIdle false and the lock are set together, and the scope guard undoes all three on
    // every return path.
    m_busy = true;
    m_window.documentState().bIdle = false;
    setLocked(true);
    const auto end = qScopeGuard([this] {
        setLocked(false);
        m_window.documentState().bIdle = true;
        m_busy = false;
    });

    // The dialog is window-modal and shown at once (minimum duration 0). Auto close and auto reset
    // are off, so it stays up with its last label until the close below.
    QProgressDialog progress(&m_window.hostWindow());
    progress.setObjectName(u"frmSafeFlashProgress"_s);
    progress.setWindowTitle(title);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setMinimumWidth(420);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setLabelText(u"Connecting to the port..."_s);
    // A range of 0..1 at value 0 shows an empty bar until the first part reports its index and
    // count through step.
    progress.setRange(0, 1);
    progress.setValue(0);
    // This is the engine's cancel flag when Cancel may not cut a part short. It never turns true,
    // so a restore part always runs to its end, and only stop, read between parts, ends the run.
    const std::atomic_bool never{false};
    // Cancel hides a QProgressDialog even with auto close off. The dialog is shown again, with a
    // label saying whether the part on the line is cut short or finished first.
    connect(&progress, &QProgressDialog::canceled, this, [&stop, &progress, cancelMidPart] {
        stop = true;
        progress.show();
        progress.setLabelText(cancelMidPart ? u"Cancelling..."_s : u"Stopping once this part is written..."_s);
    });
    progress.show();

    // A settings string that does not parse falls back to a default SerialSettings instead of
    // stopping the run.
    const SerialSettings settings = SerialSettings::parse(m_window.commSettings().strCommSettings).value_or(SerialSettings{});
    const QString portName = CommPortName(m_window.commSettings());
    // Messages raised on the link thread are carried to shown through UiThreadPrompt. HeldMessages
    // in front of it keeps the OK-only boxes back until the run is over.
    UiThreadPrompt toWindow(shown, this);
    HeldMessages prompt(toWindow);
    // The part on show, and its kilobytes as the engine reports them.
    const auto step = [&progress](int index, int count, const QString &text) {
        // step is called from the link thread, so the dialog is touched only through a queued
        // call. Index, count and text are captured by value.
        QMetaObject::invokeMethod(
            &progress,
            [&progress, index, count, text] {
                // For example, the second of 5 parts reports index 1 and count 5, so the bar is a
                // fifth full while the label says "(2 of 5)".
                progress.setRange(0, count);
                progress.setValue(index);
                progress.setLabelText(text);
            },
            Qt::QueuedConnection);
    };
    transfer::TransferView view;
    view.setText = [&progress](transfer::Field field, const QString &text) {
        // Only the Package field is shown, and only at multiples of 64, which keeps the label
        // updates few. For example, 64, 128 and 192 get through, but 65 does not.
        if (field != transfer::Field::Package || text.toInt() % 64 != 0)
            return;
        QMetaObject::invokeMethod(
            &progress,
            [&progress, text] {
                // The part's label is kept up to the first dash, and the kilobytes replace
                // whatever followed it, so repeated updates do not pile up.
                QString label = progress.labelText().section(u" \u2014 "_s, 0, 0);
                progress.setLabelText(label + u" \u2014 "_s + text + u" KB"_s);
            },
            Qt::QueuedConnection);
    };
    // This link thread serves this run only and is destroyed when runParts returns.
    LinkThread thread;
    const bool done = thread.run([&] {
        // The line is made inside the body, so the port is created, used and released on the link
        // thread when the body returns.
        frmXModem::Line line = m_lineFactory();
        // cancelMidPart picks the flag the engine sees: stop for a backup, never for a restore.
        flashpart::Link link{*line.port, *line.clock, prompt, cancelMidPart ? stop : never, portName, settings, view};
        return work(link, step);
    });
    // Closing the progress window counts as its Cancel.
    const bool userStopped = stop;
    progress.close();
    // done is work's own result. Even a run that went through may have held warnings; they are
    // shown first, followed by the last informative box.
    if (done) {
        if (const auto failure = prompt.failure())
            shown.ask(*failure);
        if (prompt.held)
            shown.ask(*prompt.held);
        return true;
    }
    // A receiver that went away mid-run leaves a trail of time-outs and
    // ports that do not open; the user is told once, in the command's words,
    // and the link is over.
    if (!userStopped && !portName.isEmpty() && !m_portPresent(portName)) {
        // Dropping the session takes the link down, so Connect can be used again.
        m_window.linkSession().drop();
        m_window.setStatusText(PortLostMessage(portName));
        shown.warning(lost(portName));
        return false;
    }
    // Any other failure, a user stop included, shows the held failures as one box; the held
    // summary is not shown for a failed run.
    if (const auto failure = prompt.failure())
        shown.ask(*failure);
    return false;
}

void SafeFlashCommands::backupReceiver()
{
    // A click that arrives while a run is going is ignored.
    if (m_busy)
        return;
    if (!m_window.linkSession().linked()) {
        m_prompt.information(u"Please Connect to STB first!"_s);
        return;
    }
    // An empty string (the dialog's Cancel) ends the command with nothing recorded.
    const QString folder = m_chooseFolder(u"Backup Receiver: choose an empty folder"_s);
    if (folder.isEmpty())
        return;
    bool resume = false;
    // A manifest in the folder marks an earlier backup. The user either resumes it or the command
    // ends, so a backup never starts over on top of another unasked.
    if (QFileInfo::exists(QDir(folder).filePath(QLatin1String(backupset::kManifestName)))) {
        if (!m_prompt.confirm(u"The folder already holds a backup. Read only the parts it still lacks?"_s,
                              u"Backup Receiver"_s))
            return;
        resume = true;
    }
    // The receiver information is copied before the run, so the work on the link thread reads this
    // copy rather than the session.
    const STBInfo receiver = m_window.linkSession().info();
    // shown passes each message to the user and keeps the last one for record.
    RememberingPrompt shown(m_prompt);
    std::atomic_bool wasCancelled{false};
    std::atomic_bool stop{false};
    // Counts the saved parts from the manifest left in the folder: saved is total minus missing.
    // For example, 8 files with 3 missing gives "5 of 8 parts"; no readable manifest gives "0 of
    // 0".
    const auto lost = [&folder](const QString &port) {
        QString why;
        const std::optional<backupset::Manifest> manifest = backupset::readManifest(folder, &why);
        const qsizetype total = manifest ? manifest->files.size() : 0;
        const qsizetype saved = manifest ? total - manifest->missing().size() : 0;
        return u"The receiver was lost during the backup: serial port "_s + port + u" is gone. "_s
               + u"%1 of %2 parts are saved in "_s.arg(saved).arg(total) + QDir::toNativeSeparators(folder)
               + u". Check the cable and the receiver, connect again, then choose the same folder again to resume."_s;
    };
    // true: a backup's Cancel cuts the part being read at once, because the parts saved stay and a
    // resume reads the rest.
    const bool done = runParts(
        shown, u"Backup Receiver"_s, true, stop,
        [&](flashpart::Link &link, const auto &step) {
            backup::Events events;
            // index is zero-based, so the label shows index + 1; the first of 6 parts reads "(1 of
            // 6)".
            events.partStarted = [&step](int index, int count, const backupset::Part &part) {
                step(index, count, u"Reading %1 (%2 of %3)"_s.arg(part.kind).arg(index + 1).arg(count));
            };
            events.resumeHint = u"Choose the same folder again to resume."_s;
            const backup::Result result = backup::run(link, receiver, folder, resume, events);
            // Set on the link thread and read here after the run, hence atomic.
            wasCancelled = result == backup::Result::Cancelled;
            return result == backup::Result::Done;
        },
        lost);
    // The cancel note goes through shown, so it becomes the message written to the log.
    if (wasCancelled)
        shown.information(u"Backup cancelled. The parts read are kept; Backup Receiver on the same folder reads the rest."_s);
    // Every backup that reached the run is recorded, whether done, cancelled or failed.
    record(u"backup"_s, folder, done, wasCancelled, shown.last);
}

void SafeFlashCommands::restoreReceiver()
{
    if (m_busy)
        return;
    if (!m_window.linkSession().linked()) {
        m_prompt.information(u"Please Connect to STB first!"_s);
        return;
    }
    const QString folder = m_chooseFolder(u"Restore Receiver: choose a backup folder"_s);
    if (folder.isEmpty())
        return;
    // verify follows the "Verify after writing" setting as it is in the settings file at the
    // moment of the click.
    restore::Options options;
    options.verify = verify::afterWriting(m_settingsFile);
    RememberingPrompt checked(m_prompt);
    // prepare checks the folder before anything is sent. Its messages reach the user, and the last
    // one is remembered, so a refused folder is recorded as failed with that reason.
    const std::optional<restore::Plan> plan = restore::prepare(checked, folder, options);
    if (!plan) {
        record(u"restore"_s, folder, false, false, checked.last);
        return;
    }
    const STBInfo receiver = m_window.linkSession().info();
    // Nothing goes out before the user has seen what will be written, and
    // into which receiver: a restore replaces applications and CA data too.
    const prompt::Message question{restore::summary(*plan, receiver, options), u"Restore Receiver"_s,
                                   prompt::Icon::Question, prompt::Buttons::YesNo, prompt::Answer::No};
    // No is the default answer, so Escape or closing the box declines too; a decline is logged as
    // cancelled.
    if (m_prompt.ask(question) != prompt::Answer::Yes) {
        record(u"restore"_s, folder, false, true, u"Not started: nothing was written."_s);
        return;
    }
    // Compares the receiver stored in the manifest with the linked one. Any differing field needs
    // a second confirmation, and a No there returns without a log entry.
    if (const QStringList differ = backupset::differences(plan->manifest.receiver, receiver); !differ.isEmpty()) {
        if (!m_prompt.confirm(u"This backup is of another receiver (its "_s + differ.join(u", "_s)
                                  + u" differ). Writing it may leave this receiver unable to start. Write it anyway?"_s,
                              u"Restore Receiver"_s))
            return;
        // force is set only after that explicit confirmation.
        options.force = true;
    }
    RememberingPrompt shown(m_prompt);
    std::atomic_bool wasCancelled{false};
    std::atomic_bool stop{false};
    // Updated by partStarted on the link thread and read by lost on this thread, so it is atomic.
    std::atomic_int written{0};
    // count is copied from the plan when the lambda is made. For example, with parts 0 and 1
    // written and part 2 on the line when the port goes, written is 2 and the message says "2 of
    // N".
    const auto lost = [&written, count = plan->parts.size()](const QString &port) {
        return u"The receiver was lost during the restore: serial port "_s + port + u" is gone. "_s
               + u"%1 of %2 parts were written; the receiver's flash is only partly restored. "_s.arg(written.load())
                     .arg(count)
               + u"Check the cable and the receiver, connect again, then restore the same folder again."_s;
    };
    // false: a restore's Cancel never cuts a part being written; restore::run reads stop between
    // parts through stopBetweenParts.
    const bool done = runParts(shown, u"Restore Receiver"_s, false, stop, [&](flashpart::Link &link, const auto &step) {
        restore::Events events;
        events.partStarted = [&step, &written](int index, int count, const backupset::File &file) {
            // The zero-based index of the part now starting is also the number of parts written
            // before it.
            written = index;
            step(index, count, u"Writing %1 (%2 of %3)"_s.arg(file.part.kind).arg(index + 1).arg(count));
        };
        // Verifying uses the same index and count, so the bar and the label keep the write's
        // numbering.
        events.verifyStarted = [&step](int index, int count, const backupset::File &file) {
            step(index, count, u"Verifying %1 (%2 of %3)"_s.arg(file.part.kind).arg(index + 1).arg(count));
        };
        events.stopBetweenParts = &stop;
        const restore::Result result = restore::run(link, receiver, *plan, options, events);
        wasCancelled = result == restore::Result::Cancelled;
        return result == restore::Result::Done;
    }, lost);
    if (wasCancelled)
        shown.information(u"Restore cancelled once the part on the line was written; the receiver's flash is only partly restored."_s);
    // Every restore that reached the run is recorded, like a backup.
    record(u"restore"_s, folder, done, wasCancelled, shown.last);
}

void SafeFlashCommands::showTransferLog()
{
    // read gives the entries, a read error and the count of damaged lines skipped; each is shown,
    // so a partly damaged log still shows what could be read.
    const transferlog::Contents log = transferlog::read(m_logFile);
    QDialog dialog(&m_window.hostWindow());
    dialog.setObjectName(u"frmTransferLog"_s);
    dialog.setWindowTitle(u"Transfer Log"_s);
    dialog.resize(900, 420);
    auto *layout = new QVBoxLayout(&dialog);
    auto *text = new QPlainTextEdit(&dialog);
    text->setObjectName(u"txtLog"_s);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    QStringList lines;
    for (const transferlog::Entry &entry : log.entries)
        lines.append(transferlog::format(entry));
    // An error and the empty-log note exclude each other; with a read error and no entries, only
    // the error is shown.
    if (!log.error.isEmpty())
        lines.append(u"The transfer log cannot be read: "_s + log.error);
    else if (lines.isEmpty())
        lines.append(u"Nothing has been sent to or read from a receiver yet."_s);
    // Damaged lines are reported after everything else, in every case.
    if (log.damagedLines > 0)
        lines.append(u"%1 damaged lines of the log skipped"_s.arg(log.damagedLines));
    text->setPlainText(lines.join(u'\n'));
    // The newest entry in view, from its start: time and action first.
    text->moveCursor(QTextCursor::End);
    // End then StartOfBlock puts the cursor at the start of the last line, so an unwrapped long
    // entry shows its beginning rather than its tail.
    text->moveCursor(QTextCursor::StartOfBlock);
    layout->addWidget(text);
    // Close maps to rejected, which ends exec; the dialog and its children are destroyed with this
    // frame.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.exec();
}
