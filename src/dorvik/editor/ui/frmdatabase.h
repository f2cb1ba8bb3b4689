// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/commandtable.h"

#include <QWidget>

#include <memory>

class ChannelPage;
class NetworkPage;
class PageHost;
class Prompt;
class Store;
class QPushButton;
class QTabWidget;
class TransponderPage;

// The database window: satellites, transponders, TV and radio channels of
// the open database, on the pages of SSTabDB. Each page shows a display
// table of the store, rebuilt whenever the page comes up.
class frmDatabase final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmDatabase)

public:
    // store: what the pages show and edit (the program's store); they keep
    // to themselves without one.
    explicit frmDatabase(Store *store, PageHost *host = nullptr, QWidget *parent = nullptr);
    ~frmDatabase() override;

    // Where the pages' messages and questions go; a message box until set.
    void setPrompt(Prompt &prompt);

    int currentPage() const;
    void selectPage(int page);
    // The row of a satellite, a transponder or a channel shown on its page
    // and made current (the channel list unfiltered); false when the page
    // has no such row.
    bool showSatellite(int longitude);
    bool showTransponder(int longitude, int transportNo);
    bool showChannel(int serviceType, int channelNo);
    void setPagesEnabled(bool enabled);
    void setAddEnabled(bool enabled);
    void RefreshNetworkData();
    // The page on show and its list, as the window's commands follow them.
    void fillCommandState(commands::State &state) const;
    // Rebuilds what every page shows from the store.
    void activate();
    // The page shown again from the store after Undo or Redo, keeping the
    // node and row the user was on; the other pages rebuild when shown.
    void reloadKeepingPlace();

    NetworkPage *networkPage() const { return m_network; }
    TransponderPage *transponderPage() const { return m_transponder; }
    ChannelPage *tvPage() const { return m_tv; }
    ChannelPage *radioPage() const { return m_radio; }
    // The service types of the two channel pages.
    static constexpr int ChannelTypeTV = 0;
    static constexpr int ChannelTypeRD = 1;

public Q_SLOTS:
    // The main window's Edit and View commands, for the page shown.
    void addNew();
    void remove();
    void removeAll();
    void moveUp();
    // The channel pages' Find Duplicates and Renumber From.
    void findDuplicates();
    void renumberFrom();
    // The channel pages' commands on the rows shown and selected: Ctrl+A,
    // a flag (a channel grid column: lock, scramble, skip) set or cleared,
    // a favourite list joined or left.
    void selectAllShown();
    void setChannelFlag(int column, bool on);
    void changeFavorite(bool add);
    void moveDown();
    void moveTo();
    void fieldOrder();
    void refresh();
    // The channel manager for the service type of the channel page shown.
    void channelManager();

Q_SIGNALS:
    void pageChanged(int page);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void pageSelected(int page);
    // The channel page shown; none on the other pages.
    ChannelPage *channelPage() const;

    std::unique_ptr<Prompt> m_ownPrompt;
    Store *m_store;
    PageHost *m_host;
    Prompt *m_prompt;
    QTabWidget *m_SSTabDB;
    NetworkPage *m_network;
    TransponderPage *m_transponder;
    ChannelPage *m_tv;
    ChannelPage *m_radio;
};
