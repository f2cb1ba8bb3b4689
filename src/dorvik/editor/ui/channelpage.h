// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class DisplayGrid;
class PageHost;
class Prompt;
class Store;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Pages 2 and 3 of the database window: the TV or the radio services (one
// class, made once per service type), a tree of satellites and their
// transponders, and a grid over tmpChannel / tmpChannelRD listing the
// services under the selected node. Object names end in "TV" or "RD".
class ChannelPage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChannelPage)

public:
    // Where a tree node keeps its key ("R", "S0130", "S0130TP5").
    static constexpr int KeyRole = Qt::UserRole;

    // store: the program's store, none in a page made without one.
    ChannelPage(Prompt &prompt, Store *store, int serviceType, PageHost *host = nullptr, QWidget *parent = nullptr);
    void setPrompt(Prompt &prompt) { m_prompt = &prompt; }

    int serviceType() const { return m_serviceType; }
    DisplayGrid *grid() const { return m_grid; }
    QTreeWidget *tree() const { return m_tvwList; }

    // The list type's Click: rebuilds the tree, selects the root and lists
    // every service of the type.
    void listTypeClicked();
    // Selects the node with key (when there is one) and lists its services.
    void selectNode(const QString &key);
    // The NodeClick of the selected node: the list filled again.
    void refresh();
    void FillChannelList(int longitude, int transportNo);
    void LayoutChannelGrid();
    // The key of the node a new service at (longitude, transportNo) is
    // shown under, adding the satellite node (and, under an expanded
    // satellite, the transponder node) when missing.
    QString EnsureChannelNode(int longitude, int transportNo);

    void addNew();
    void remove();
    void clear();
    void moveTo();
    // Move Up (-1) and Move Down (+1); a selection of several moves
    // together.
    void MoveChannelNo(int step);
    // Selects the extra copies of services among all services of the type.
    void findDuplicates();
    // Asks for a start and gives the selected services the numbers from it.
    void renumberFrom();
    // Ctrl+A: the rows the filters show become the selection.
    void selectAllShown();
    // Sets (on) or clears a flag (the ParentLock, Scramble or Skip column)
    // on the rows to act on, after asking; one step to undo.
    void setFlag(int column, bool on);
    // Adds the rows to act on to a favourite list the user chooses, or
    // takes them out of it; one step to undo.
    void changeFavorite(bool add);
    // The filters beside the text filter: satellite, transponder, kind.
    QComboBox *satelliteFilter() const { return m_cmbSatellite; }
    QComboBox *transponderFilter() const { return m_cmbTransponder; }
    QComboBox *kindFilter() const { return m_cmbKind; }
    // The selected rows dropped on targetRow: they move there in their order.
    void dropRows(const QList<int> &rows, int targetRow);
    QLineEdit *filterBox() const { return m_txtFilter; }
    void sortBy(int column);
    void fieldOrder();
    // The channel manager changed the store: the list again, at the same row.
    void refreshKeepingPosition();
    // The tree and the list again from the store (after Undo or Redo), on
    // the same node while it is still there, at the same row.
    void reloadKeepingPlace();

private:
    void nodeClicked(QTreeWidgetItem *node);
    void addTransponderNodes(QTreeWidgetItem *satellite, int longitude);
    QTreeWidgetItem *findNode(const QString &key) const;
    QString selectedKey() const;
    bool cellEdited(int row, int column, const QString &text);
    void showRowCounter();
    int currentChannelNo() const;
    // After a change: the list again, the service numbered channelNo current.
    void showChannel(int channelNo);
    void moveChannel(int from, int to);
    // The channel numbers of the rows a command acts on.
    QList<int> channelNosToActOn() const;
    // After a change: the list again, the services numbered channelNos selected.
    void showChannels(const QList<int> &channelNos);
    void reportFailure(const QString &text);
    // Move To for a selection of several: the block starts at the number
    // the user gives.
    void moveSelectionTo(const QList<int> &chosen);
    // The rows to act on as "12  Name" lines, for a question.
    QStringList namesToActOn() const;
    QWidget *makeFilterRow();
    // The filters' entries again from the rows listed, keeping what is
    // chosen while the list still has it.
    void updateFilterChoices();
    void fillTransponderFilter();
    void applyFilters();
    void showContextMenu(const QPoint &at);
    QString name(const QString &base) const;

    Store *m_store;
    PageHost *m_host;
    Prompt *m_prompt;
    const int m_serviceType;
    QComboBox *m_cmbListType;
    QTreeWidget *m_tvwList;
    QLabel *m_dataChannel;
    QLineEdit *m_txtFilter = nullptr;
    QPushButton *m_cmdAddNew;
    QPushButton *m_cmdMoveTo;
    QPushButton *m_cmdRemove;
    QPushButton *m_cmdClear;
    QComboBox *m_cmbSatellite;
    QComboBox *m_cmbTransponder;
    QComboBox *m_cmbKind;
    DisplayGrid *m_grid;
    int m_sortColumn = 0;
    int m_sortToggle = 0;
};
