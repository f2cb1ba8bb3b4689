// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/channelmanagerdata.h"

#include <QDialog>
#include <QStringList>

#include <array>

class Prompt;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class Store;

// Shows the channel manager modally for one service type (0 TV, 1 radio):
// favourite groups and the lock, scramble and skip flags of many services at
// once. What the user applied is in the store when it returns; true when
// anything was (a move applied or a group renamed).
bool ShowChannelManager(Store *store, QWidget *parent, int serviceType);
// The same, with the messages going to prompt. Nothing happens without a
// store.
bool ShowChannelManager(Store *store, QWidget *parent, int serviceType, Prompt &prompt);

// "Channel Manager": each tab moves services between a left (unset) and a
// right (set) list. Moves are kept in the scratch tables until Apply or OK.
class frmChannelManager final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmChannelManager)

public:
    // Copies the store's flags and memberships into the scratch tables; see
    // loaded() for whether that worked.
    frmChannelManager(Store &store, Prompt &prompt, QWidget *parent = nullptr);

    bool loaded() const { return m_loaded; }

    // The service type shown: 0 TV, 1 radio.
    void setServiceType(int serviceType);
    int ServiceType() const { return m_serviceType; }
    // The favourite group shown (its ListNo); kNoGroup before one is chosen.
    int favoriteGroup() const { return m_group; }
    // Moves not yet applied.
    bool hasPendingEdits() const { return m_pending; }
    // Whether the store was changed: moves applied or a group renamed.
    bool changedStore() const { return m_changed; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeTab(int tab, const QString &unsetLabel, const QString &setLabel);
    QWidget *makeFavoriteTab();
    void activate();
    void fillFavorites();
    void serviceTypeChanged(int index);
    void favoriteChanged(int index);
    void fillTab(int tab, const channelmanager::TabLists &lists);
    // Hides the entries the search box does not match.
    void searchIn(QListWidget *list) const;
    void move(int tab, bool toSet);
    bool apply();
    void ok();
    void rename();

    Store &m_store;
    Prompt &m_prompt;
    bool m_loaded = false;
    int m_serviceType = 0;
    int m_group = channelmanager::kNoGroup;
    bool m_pending = false;
    bool m_changed = false;
    QComboBox *m_cmbServiceType;
    QComboBox *m_cmbFavorite;
    QTabWidget *m_tabs;
    QLineEdit *m_txtSearch;
    std::array<QListWidget *, channelmanager::TabCount> m_lstUnset{};
    std::array<QListWidget *, channelmanager::TabCount> m_lstSet{};
    QPushButton *m_cmdApply;
};
