#pragma once

#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// "Logo Edit": the logo document's view, one sub-tab each for the power-on
// (0), TV (1) and radio (2) logo. Choosing and previewing pictures comes with
// the picture support; the shell uses what is here.
class frmLogo final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmLogo)

public:
    explicit frmLogo(QWidget *parent = nullptr);

    // Full paths of the pictures chosen on the three sub-tabs.
    QString m_strNamePO;
    QString m_strNameTV;
    QString m_strNameRD;

    int currentSubTab() const;
    // Whether the shown sub-tab has a chosen picture or a preview.
    bool shownTabHasPicture() const;
    void setTabsEnabled(bool enabled);

    void clearDocument();
    // Empties all sub-tabs and enables only the one of kind (5, 6 or 7).
    void prepareDocument(int kind);

Q_SIGNALS:
    void subTabChanged(int index);

private:
    struct Page {
        QLineEdit *path;
        QPushButton *select;
        QLabel *image;
        QLabel *preview;
    };
    void emptyPage(Page &page);

    QTabWidget *m_tabs;
    std::array<Page, 3> m_pages;
};
