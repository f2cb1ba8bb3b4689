// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QWidget>

#include <optional>

class DisplayGrid;
class PageHost;
class Prompt;
class Store;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Page 1 of the database window: the satellites as a tree, and the
// transponders of the one selected (of all of them for the root) in a grid
// over tmpTransport.
class TransponderPage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransponderPage)

public:
    // store: the program's store, none in a page made without one.
    TransponderPage(Prompt &prompt, Store *store, PageHost *host = nullptr, QWidget *parent = nullptr);
    void setPrompt(Prompt &prompt) { m_prompt = &prompt; }

    DisplayGrid *grid() const { return m_grid; }
    QTreeWidget *tree() const { return m_tvwNetwork; }

    void BuildNetworkTree();
    // Selects the first satellite (the root when there is none) and shows
    // its transponders.
    void selectFirstNode();
    // Refills the grid for the selected node.
    void refresh();
    // The tree and the grid again from the store (after Undo or Redo), on
    // the same satellite while it is still there.
    void reloadKeepingPlace();
    void LayoutTransponderGrid();
    // The satellite of the selected node; none for the root.
    std::optional<int> selectedLongitude() const;

    void addNew();
    void remove();
    void clear();
    void sortBy(int column);
    void fieldOrder();

private:
    void nodeClicked(QTreeWidgetItem *node);
    bool cellEdited(int row, int column, const QString &text);
    void showRowCounter();

    Store *m_store;
    PageHost *m_host;
    Prompt *m_prompt;
    QTreeWidget *m_tvwNetwork;
    QLabel *m_dataTransport;
    QPushButton *m_cmdAddnewT;
    QPushButton *m_cmdRemT;
    QPushButton *m_cmdClearT;
    DisplayGrid *m_grid;
    QHash<int, QString> m_satelliteNames; // the tree's texts by longitude
    int m_sortColumn = 0;
    int m_sortToggle = 0;
};
