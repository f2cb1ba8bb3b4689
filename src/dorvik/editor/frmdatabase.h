#pragma once

#include <QWidget>

class QPushButton;
class QTabWidget;

// The database window: satellites, transponders, TV and radio channels of
// the open database, on the pages of SSTabDB. The grids come with the
// editor; the shell uses what is here.
class frmDatabase final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmDatabase)

public:
    explicit frmDatabase(QWidget *parent = nullptr);

    int currentPage() const;
    void selectPage(int page);
    void setPagesEnabled(bool enabled);
    void setAddEnabled(bool enabled);
    void RefreshNetworkData();

Q_SIGNALS:
    void pageChanged(int page);

private:
    QTabWidget *m_SSTabDB;
    QPushButton *m_cmdAddNew;
};
