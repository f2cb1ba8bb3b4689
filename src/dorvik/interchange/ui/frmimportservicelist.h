// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "interchange/lamedbfile.h"

#include <QDialog>

class QCheckBox;

// "Import Service List", shown before an import of a list that holds
// DVB-S2 transponders: what the list holds, and whether their services come
// along ("Include DVB-S2 transponders", off at first: the receiver tunes
// DVB-S only).
class frmImportServiceList final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmImportServiceList)

public:
    explicit frmImportServiceList(const lamedb::File &list, QWidget *parent = nullptr);

    bool includeDvbS2() const;
    QCheckBox *dvbS2Box() const { return m_dvbS2; }

    // Whether a list needs the question: it has DVB-S2 transponders.
    static bool needed(const lamedb::File &list);

private:
    QCheckBox *m_dvbS2;
};
