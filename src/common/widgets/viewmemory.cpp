// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewmemory.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QSettings>
#include <QSplitter>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// One settings object serves the whole process, held in a function-local static. While it is null,
// no file has been set and every function below does nothing.
std::unique_ptr<QSettings> &settings()
{
    static std::unique_ptr<QSettings> kept;
    return kept;
}

// Parses "120,80,200". Empty parts are skipped, so a missing key gives an empty list. Any part
// that is not an integer discards the whole list: "120,x,80" gives {}.
QList<int> numbers(const QVariant &value)
{
    QList<int> out;
    for (const QString &part : value.toString().split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.toInt(&ok);
        if (!ok)
            return {};
        out.append(n);
    }
    return out;
}

// The inverse of numbers: {120,80} becomes "120,80".
QString joined(const QList<int> &values)
{
    QStringList parts;
    for (int value : values)
        parts.append(QString::number(value));
    return parts.join(u',');
}

} // namespace

namespace viewmemory {

void setFile(const QString &path)
{
    // The current file is synced before its object is replaced, so pending changes are not lost
    // with it. An empty path leaves no file at all.
    if (settings())
        settings()->sync();
    settings().reset(path.isEmpty() ? nullptr : new QSettings(path, QSettings::IniFormat));
    // Every call with a path connects one more handler. Each handler looks up settings() only at
    // quit time, so it syncs whichever file is current then.
    if (settings() && QCoreApplication::instance()) {
        // Changes are written in batches; the last ones before the program ends too.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(),
                         [] {
                             if (settings())
                                 settings()->sync();
                         });
    }
}

QString file()
{
    return settings() ? settings()->fileName() : QString();
}

void keepSplitter(QSplitter *splitter, const QString &key)
{
    if (!settings())
        return;
    // An empty state, as when nothing has been saved under the key, leaves the splitter as the
    // layout placed it.
    const QByteArray state = settings()->value(u"splitters/"_s + key).toByteArray();
    if (!state.isEmpty())
        splitter->restoreState(state);
    // The connection is tied to the splitter and ends with it. The key is captured by value, and
    // settings() is checked again because the file may have been cleared since.
    QObject::connect(splitter, &QSplitter::splitterMoved, splitter, [splitter, key] {
        if (settings())
            settings()->setValue(u"splitters/"_s + key, splitter->saveState());
    });
}

void saveColumns(const QHeaderView *header, const QString &key)
{
    if (!settings())
        return;
    const int count = header->count();
    // The widths start from what was saved, so hidden columns keep their old value. resize pads
    // with 0 or cuts to the current count. For example, saved "100,200" with three columns, of
    // which the middle one is hidden and the others are 150 and 90, gives "150,200,90".
    QList<int> widths = numbers(settings()->value(u"grids/"_s + key + u"/widths"_s));
    widths.resize(count, 0);
    QList<int> order;
    // order lists, for each visual position from left to right, the logical column shown there.
    for (int visual = 0; visual < count; ++visual)
        order.append(header->logicalIndex(visual));
    for (int column = 0; column < count; ++column)
        if (!header->isSectionHidden(column))
            widths[column] = header->sectionSize(column);
    settings()->setValue(u"grids/"_s + key + u"/widths"_s, joined(widths));
    settings()->setValue(u"grids/"_s + key + u"/order"_s, joined(order));
}

bool restoreColumns(QHeaderView *header, const QString &key)
{
    if (!settings())
        return false;
    const int count = header->count();
    const QList<int> widths = numbers(settings()->value(u"grids/"_s + key + u"/widths"_s));
    const QList<int> order = numbers(settings()->value(u"grids/"_s + key + u"/order"_s));
    // The call gives up only when neither list matches the column count. If just one matches, that
    // one is applied, and the result is true even when the order turns out unusable.
    if (widths.size() != count && order.size() != count)
        return false;
    if (widths.size() == count)
        for (int column = 0; column < count; ++column)
            if (widths[column] > 0 && !header->isSectionHidden(column))
                header->resizeSection(column, widths[column]);
    // An order that is not a rearrangement of these columns is left alone.
    QList<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    // order is used only when it is a permutation of 0..count-1. {2,0,1} sorts to {0,1,2} and
    // passes; {0,0,2} fails at i=1.
    bool valid = order.size() == count;
    for (int i = 0; valid && i < count; ++i)
        valid = sorted[i] == i;
    if (valid)
        for (int visual = 0; visual < count; ++visual)
            header->moveSection(header->visualIndex(order[visual]), visual);
    return true;
}

} // namespace viewmemory
