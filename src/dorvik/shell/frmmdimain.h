#pragma once

#include <QMainWindow>

class QMdiArea;

// Dorvik's main window: the document views live in its MDI area.
class frmMDIMain final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmMDIMain)

public:
    explicit frmMDIMain(QWidget *parent = nullptr);

private:
    QMdiArea *m_mdiArea;
};
