// SPDX-License-Identifier: GPL-3.0-or-later
// Commands on many channels at once, on the largest database the format
// holds (255 satellites, 10,000 transponders, 20,000 services, 17,500 of
// them TV): the TV page lists every TV service, 10,000 rows are selected,
// and each command runs as the user starts it, with the edit history on:
// the change, the list filled again with the same channels selected, and
// the change closed into one step. Then one Undo of it, with the page
// shown again from the store. Questions are answered Yes, dialogs at once.
//
// Usage: bench_bulk   (no data needed; the database is made up)
#include "benchsupport.h"
#include "syntheticdb.h"

#include "editor/channeledits.h"
#include "editor/ui/channelpage.h"
#include "editor/ui/displaygrid.h"
#include "platform/prompt.h"
#include "store/favoritelists.h"
#include "store/maintenance.h"
#include "store/recordsfile.h"
#include "store/store.h"
#include "store/undohistory.h"
#include "store/valuetables.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Says Yes to every question.
class YesPrompt final : public Prompt {
public:
    prompt::Answer ask(const prompt::Message &message) override
    {
        if (message.icon == prompt::Icon::Warning || message.icon == prompt::Icon::Critical)
            std::fprintf(stderr, "bench_bulk: %s\n", qPrintable(message.text));
        return message.buttons == prompt::Buttons::YesNo ? prompt::Answer::Yes : prompt::defaultAnswerOf(message);
    }
};

// The next modal dialog gets answer: a list choice or a Move To number.
void answerNextDialog(const QString &answer)
{
    QTimer::singleShot(0, [answer] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *choice = qobject_cast<QInputDialog *>(modal)) {
            choice->setTextValue(answer);
            choice->accept();
        } else if (modal) {
            modal->findChild<QLineEdit *>(u"txtMoveTo"_s)->setText(answer);
            modal->findChild<QPushButton *>(u"cmdOk"_s)->click();
        }
    });
}

void row(const char *label, double ms)
{
    std::printf("  %-44s %8.1f ms  %s\n", label, ms, ms < 1000 ? "(target < 1000 ms)" : "(target < 1000 ms, MISSED)");
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    YesPrompt prompt;
    BuildValueTables();
    std::unique_ptr<Store> store = CreateStore(prompt, dir.path() + u"/bench.db"_s);
    if (!store || !FillFavoriteLists(prompt, *store, ReadFavoriteNames(dir.path() + u"/none.ini"_s)))
        return 1;
    const QString records = dir.path() + u"/largest.bin"_s;
    {
        QFile file(records);
        const QByteArray bytes = testsupport::largestRecords();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
    }
    UndoHistory history(*store);
    const auto reload = [&] {
        history.stop();
        bench::check(!DeleteAll(*store), "emptying the store");
        bench::check(!LoadRecordsFile(prompt, records, *store).isEmpty(), "loading the records");
        bench::check(!history.start(), "starting the history");
    };
    reload();

    ChannelPage page(prompt, store.get(), channel::kTV);
    page.resize(1300, 700);
    page.show();
    page.listTypeClicked();
    DisplayGrid *grid = page.grid();
    const int rows = grid->displayModel()->rowCount();
    std::printf("TV page of the largest database: %d rows listed, 10000 of them selected; best of 3\n", rows);
    QList<int> chosenRows;
    for (int r = 0; r < 10000 && r < rows; ++r)
        chosenRows.append(r * rows / 10000); // spread over the whole list
    const auto select = [&] {
        page.refresh();
        grid->selectRows(chosenRows, channel::ServiceName);
    };

    struct Command {
        const char *label;
        const char *undoLabel;
        QString dialogAnswer; // "" when the command only asks Yes/No
        std::function<void()> run;
    };
    const QList<Command> commands{
        {"set Skip on 10,000 (and refresh)", "  undo it (and refresh)", {}, [&] { page.setFlag(channel::Skip, true); }},
        {"move 10,000 to number 5000 (and refresh)", "  undo it (and refresh)", u"5000"_s, [&] { page.moveTo(); }},
        {"add 10,000 to favorite list 1 (and refresh)", "  undo it (and refresh)", u"1-FAV1"_s,
         [&] { page.changeFavorite(true); }},
        {"remove 10,000 (and refresh)", "  undo it (and refresh)", {}, [&] { page.remove(); }},
    };
    for (const Command &command : commands) {
        const double done = bench::bestOf(
            3,
            [&] {
                reload();
                select();
                if (!command.dialogAnswer.isEmpty())
                    answerNextDialog(command.dialogAnswer);
            },
            [&] {
                command.run();
                history.checkpoint();
            });
        row(command.label, done);
        const double undone = bench::bestOf(
            3,
            [&] {
                reload();
                select();
                if (!command.dialogAnswer.isEmpty())
                    answerNextDialog(command.dialogAnswer);
                command.run();
                history.checkpoint();
            },
            [&] {
                bench::check(!history.undo(), "undo");
                page.reloadKeepingPlace();
            });
        row(command.undoLabel, undone);
    }

    // Ctrl+A on a filtered list of the same size.
    page.kindFilter()->setCurrentIndex(page.kindFilter()->findText(u"SD"_s));
    const double all = bench::bestOf(3, [&] { grid->clearSelection(); }, [&] { page.selectAllShown(); });
    std::printf("  %-44s %8.1f ms  (%d rows shown)\n", "Select All Shown", all, grid->shownRowCount());
    return 0;
}
