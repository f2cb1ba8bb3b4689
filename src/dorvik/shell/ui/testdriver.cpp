// SPDX-License-Identifier: GPL-3.0-or-later
#include "testdriver.h"

#include "documentcommands.h"
#include "editor/ui/channelpage.h"
#include "editor/ui/displaygrid.h"
#include "editor/ui/frmdatabase.h"
#include "frmmdimain.h"
#include "shell/dump.h"
#include "state/documentstate.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace testdriver {

namespace {

void say(const QString &line)
{
    // Flushed at once so the test reading the pipe sees each line as it is written, not when a
    // buffer fills.
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QString oneLine(QString text)
{
    // A message box text with line breaks still comes out as one "message:" line.
    return text.replace(u'\n', u' ');
}

void run(frmMDIMain &window, DocumentCommands &documents, const QString &line)
{
    // Empty parts are skipped, so a blank line or one of spaces runs nothing and prints nothing.
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    const QString &command = words.first();
    // Everything after the first space, so a path with spaces stays whole: "open a b.db" opens "a
    // b.db".
    const QString rest = line.section(u' ', 1);
    frmDatabase *database = window.databaseView();
    if (command == u"open"_s) {
        documents.OpenFile(rest);
    } else if (command == u"move"_s && words.size() == 3) {
        // A channel of the TV list dragged to another place.
        database->selectPage(2);
        database->tvPage()->dropRows({words[1].toInt()}, words[2].toInt());
    } else if (command == u"remove"_s && words.size() == 2) {
        database->selectPage(2);
        // Selects the row (in column 3) before removing, as a click on the row would.
        database->tvPage()->grid()->setCurrentCell(words[1].toInt(), 3);
        database->tvPage()->remove();
    } else if (command == u"undo"_s) {
        window.menuItem(u"mnuEdit_Undo"_s)->trigger();
    } else if (command == u"redo"_s) {
        window.menuItem(u"mnuEdit_Redo"_s)->trigger();
    } else if (command == u"save"_s) {
        window.button(u"SAVE"_s)->trigger();
    } else if (command == u"dump"_s) {
        // The store's rows, as "dorvik dump" prints a file's.
        if (Store *store = window.store())
            for (const QString &row : dump::storeRows(*store, false))
                say(u"row: "_s + row);
    } else if (command == u"state"_s) {
        const DocumentState &doc = window.documentState();
        say(u"state: database "_s + doc.docs.m_strDBActiveFile + u" modified "_s +
            QString::number(int(doc.bDBModified)) + u" wallpaper "_s + doc.docs.m_strWPActiveFile +
            u" modified "_s + QString::number(int(doc.bWPModified)) + u" logo "_s + doc.docs.m_strLGActiveFile +
            u" modified "_s + QString::number(int(doc.bLGModified)));
    } else if (command == u"quit"_s) {
        // With the modified flags cleared, quitting does not stop to ask whether to save.
        window.documentState().bDBModified = false;
        window.documentState().bWPModified = false;
        window.documentState().bLGModified = false;
        say(u"done quit"_s);
        QCoreApplication::quit();
        // Returns before the general "done" line, so quit is reported once, before the loop ends.
        return;
    } else {
        // An unknown command still gets its "done" line below, so a reader waiting for "done"
        // never hangs.
        say(u"unknown: "_s + line);
    }
    say(u"done "_s + command);
}

} // namespace

bool wanted()
{
    // Only whether the variable is set counts; an empty value turns the driver on too.
    return qEnvironmentVariableIsSet("DORVIK_TEST_DRIVER");
}

prompt::Answer DriverPrompt::ask(const prompt::Message &message)
{
    say(u"message: "_s + oneLine(message.text));
    // Any value other than exactly "Recover" or "Discard", unset included, answers Later.
    if (message.buttons == prompt::Buttons::RecoverDiscardLater) {
        const QString wanted = qEnvironmentVariable("DORVIK_TEST_RECOVER");
        if (wanted == u"Recover"_s)
            return prompt::Answer::Recover;
        if (wanted == u"Discard"_s)
            return prompt::Answer::Discard;
        return prompt::Answer::Later;
    }
    return prompt::defaultAnswerOf(message);
}

void attach(frmMDIMain &window, DocumentCommands &documents)
{
    // The header dialog of Open and the like are OKed as they show.
    auto *dialogs = new QTimer(&window);
    // Every 20 ms the modal dialog on top, if any, is accepted; timers still fire while a dialog
    // runs its own event loop.
    QObject::connect(dialogs, &QTimer::timeout, dialogs, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->accept();
    });
    dialogs->start(20);
    // Fires whenever standard input has something to read.
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &window);
    // Holds a line that arrived in pieces across reads until its newline comes.
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(input, &QSocketNotifier::activated, &window, [&window, &documents, input, pending] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // At end of input or on a read error the notifier is switched off so it stops firing; a
        // last line without a newline is never run.
        if (got <= 0) {
            input->setEnabled(false);
            return;
        }
        pending->append(buffer, got);
        qsizetype end;
        // Runs each complete line in order and keeps the rest: "undo\nsa" runs undo and keeps "sa"
        // for the next read.
        while ((end = pending->indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending->left(end)).trimmed();
            pending->remove(0, end + 1);
            run(window, documents, line);
        }
    });
    // Printed on the event loop's first pass, when commands can be carried out.
    QTimer::singleShot(0, &window, [] { say(u"ready"_s); });
}

} // namespace testdriver
