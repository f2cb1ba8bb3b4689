// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class DisplayGrid;
class PageHost;
class Prompt;
class Store;
class QComboBox;
class QLabel;
class QPushButton;

// Page 0 of the database window: the satellites of the store in a grid over
// tmpNetwork, with adding, removing, clearing and renumbering.
class NetworkPage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkPage)

public:
    // store: the program's store, none in a page made without one.
    NetworkPage(Prompt &prompt, Store *store, PageHost *host = nullptr, QWidget *parent = nullptr);
    void setPrompt(Prompt &prompt) { m_prompt = &prompt; }

    DisplayGrid *grid() const { return m_grid; }
    QPushButton *addButton() const { return m_cmdAddNew; }

    void RefreshNetworkData();
    // The grid again from the store (after Undo or Redo), at the same row.
    void reloadKeepingPlace();
    void LayoutNetworkGrid();
    void addNew();
    void remove();
    void clear();
    void moveUp();
    void moveDown();
    void moveTo();
    void sortBy(int column);
    void fieldOrder();
    // The switch type selector chose index: clears the DiSEqC values after
    // the user agreed, or puts the selector back.
    void switchTypeChosen(int index);
    void motorSetting();
    QComboBox *switchTypeSelector() const { return m_cmbSwitchType; }
    // 0 "None", 1 "DiSEqC 1.0", 2 "Motor", 3 "USALS": how the satellites'
    // DiSEqC field reads while this page edits them.
    quint8 switchType() const { return m_nSwitchType; }
    QPushButton *motorSettingButton() const { return m_cmdMotorSetting; }

Q_SIGNALS:
    // Everything was removed: all pages need rebuilding.
    void clearedAll();

private:
    bool cellEdited(int row, int column, const QString &text, bool chosen);
    void showRowCounter();
    void moveCurrent(int delta);
    void moveSatellite(int highest, int from, int to);
    void reportFailure(const QString &text);

    Store *m_store;
    PageHost *m_host;
    Prompt *m_prompt;
    QLabel *m_DataNetwork;
    QLabel *m_lblSwitchType;
    QComboBox *m_cmbSwitchType;
    QPushButton *m_cmdMotorSetting;
    QPushButton *m_cmdAddNew;
    QPushButton *m_cmdRemove;
    QPushButton *m_cmdClear;
    DisplayGrid *m_grid;
    int m_sortColumn = 0;
    int m_sortToggle = 0;
    quint8 m_nSwitchType = 0;
};
