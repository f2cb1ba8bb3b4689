// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "interchange/satellitesxml.h"

#include <QDialog>
#include <QSet>

class QListWidget;
class QLabel;

// "Import Satellites": the satellites of a satellite list with their
// transponder counts, each with a check box, none checked at first; those
// already in the database are marked (they only get missing transponders).
class frmImportSatellites final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmImportSatellites)

public:
    frmImportSatellites(const QList<satellitesxml::Satellite> &satellites, const QSet<int> &present,
                        QWidget *parent = nullptr);

    // The checked satellites, in the list's order.
    QList<satellitesxml::Satellite> chosen() const;
    QListWidget *list() const { return m_list; }

private:
    void setAll(bool checked);
    void search(const QString &text);
    void updateCount();

    QList<satellitesxml::Satellite> m_satellites;
    QListWidget *m_list;
    QLabel *m_count;
};
