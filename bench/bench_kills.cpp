// SPDX-License-Identifier: GPL-3.0-or-later
// The kill loop: the real dorvik, driven through its window, is killed with
// SIGKILL again and again at random moments of an edit session (after an
// edit, in the middle of one, of an undo or redo, of a save) and started
// again; each start recovers what the last one left. Counts the kills after
// which edits were lost (the recovered database is neither the last state
// the program confirmed nor that state with the command under way applied)
// and those after which the file was broken (neither the last file saved
// nor a whole new one holding the confirmed state).
//
// Usage: bench_kills [KILLS] [SEED]   (default 100 kills, seed 1)
#include "killrig.h"
#include "lamedb.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Figures {
    int kills = 0;
    int recovered = 0;
    int editsLost = 0;
    int filesBroken = 0;
    int notStarted = 0;
    int undoneToFile = 0;
};

QString randomEdit(QRandomGenerator &random, int rows)
{
    const int pick = random.bounded(10);
    if (pick < 4 || rows < 6)
        return u"move %1 %2"_s.arg(random.bounded(qMax(rows, 1))).arg(random.bounded(qMax(rows, 1)));
    if (pick < 5)
        return u"remove %1"_s.arg(random.bounded(rows));
    if (pick < 7)
        return u"undo"_s;
    if (pick < 8)
        return u"redo"_s;
    return u"save"_s;
}

int tvRows(const QStringList &rows)
{
    int count = 0;
    for (const QString &row : rows)
        if (row.startsWith(u"SatService\t"_s) && row.contains(u"\tServiceType=0\t"_s))
            ++count;
    return count;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int kills = argc > 1 ? std::atoi(argv[1]) : 100;
    QRandomGenerator random(argc > 2 ? quint32(std::atoi(argv[2])) : 1u);
    killrig::ProgramFolder folder(QStringLiteral(DORVIK_EXECUTABLE));
    const QString file = folder.path(u"db.ssu"_s);
    if (!folder.ready() || !testsupport::writeLamedbDatabase(file)) {
        std::fprintf(stderr, "no program folder\n");
        return 1;
    }
    QByteArray lastSaved = testsupport::readFile(file);
    std::optional<QStringList> fileRows = folder.dumpFile(file);
    // The confirmed state and what the session knows of it.
    QStringList confirmed = *fileRows;
    QString interrupted;
    Figures figures;

    while (figures.kills < kills) {
        killrig::Session session(folder.program(), u"Recover"_s);
        if (!session.started()) {
            ++figures.notStarted;
            break;
        }
        std::optional<QStringList> rows;
        const bool offered = session.said(u"message: Recover unsaved changes"_s);
        if (offered) {
            ++figures.recovered;
            rows = session.dump();
        } else {
            session.run(u"open "_s + file);
            rows = session.dump();
        }
        if (!rows)
            break;
        // Whatever the kill interrupted: its command is either not through
        // (the confirmed state) or through: then one undo (after an edit or a
        // redo) or one redo (after an undo) gives the confirmed state back.
        bool kept = *rows == confirmed;
        // An undo that went through back to what the file holds leaves
        // nothing unsaved, so nothing is offered: the file is that state.
        if (!kept && !offered && interrupted == u"undo"_s)
            kept = ++figures.undoneToFile > 0;
        if (!kept && offered && !interrupted.isEmpty() && interrupted != u"save"_s) {
            const bool wasUndo = interrupted == u"undo"_s;
            session.run(wasUndo ? u"redo"_s : u"undo"_s);
            const std::optional<QStringList> back = session.dump();
            kept = back && *back == confirmed;
            session.run(wasUndo ? u"undo"_s : u"redo"_s);
        }
        if (!kept) {
            ++figures.editsLost;
            int differing = 0;
            for (qsizetype i = 0; i < qMax(rows->size(), confirmed.size()); ++i)
                differing += rows->value(i) != confirmed.value(i) ? 1 : 0;
            std::printf("kill %d (%s): the database %s is not the one confirmed (%d rows differ)\n", figures.kills,
                        qPrintable(interrupted), offered ? "recovered" : "opened", differing);
        }
        rows = session.dump();
        if (!rows)
            break;
        confirmed = *rows;

        // A few confirmed commands, then one the kill falls into.
        const int steps = random.bounded(4);
        for (int i = 0; i < steps; ++i) {
            const QString command = randomEdit(random, tvRows(confirmed));
            if (!session.run(command))
                break;
            const std::optional<QStringList> now = session.dump();
            if (!now)
                break;
            confirmed = *now;
            if (command == u"save"_s)
                lastSaved = testsupport::readFile(file);
        }
        const QString last = randomEdit(random, tvRows(confirmed));
        session.send(last);
        interrupted = last;
        const int delay = random.bounded(3) == 0 ? 0 : random.bounded(1, 80);
        if (delay > 0)
            QThread::msleep(quint64(delay));
        session.killNow();
        ++figures.kills;

        const QByteArray bytes = testsupport::readFile(file);
        if (bytes != lastSaved) {
            fileRows = folder.dumpFile(file);
            if (!fileRows || *fileRows != confirmed) {
                ++figures.filesBroken;
                std::printf("kill %d (%s after %d ms): the file is broken\n", figures.kills,
                            qPrintable(last), delay);
            }
            lastSaved = bytes;
        }
    }
    std::printf("kills %d, recovered %d (undone back to the file, nothing to recover: %d), edits lost %d, "
                "files broken %d%s\n",
                figures.kills, figures.recovered, figures.undoneToFile, figures.editsLost, figures.filesBroken,
                figures.notStarted ? ", the program did not start" : "");
    return figures.editsLost || figures.filesBroken || figures.notStarted ? 1 : 0;
}
