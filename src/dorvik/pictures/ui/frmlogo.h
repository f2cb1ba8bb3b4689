// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "picturefitdialog.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <optional>

class FileChooser;
class Prompt;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

// "Logo Edit": the logo document's view, one sub-tab each for the power-on
// (0), TV (1) and radio (2) logo. The user chooses the picture a save turns
// into the logo on the tab of the open logo kind; an opened logo is
// previewed there.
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

    // The file dialog and the messages of "Select File"; until they are set
    // the buttons do nothing.
    void setDialogs(Prompt &prompt, FileChooser &chooser);
    // How a picture of another size is made 704 x 576 (tests); a dialog
    // with a preview by default.
    void setFitChooser(PictureFitChooser chooser) { m_askFit = std::move(chooser); }
    // "Select File" on sub-tab tab (0 to 2): choose a picture of any format
    // Qt reads; one of another size than 704 x 576 is scaled or cropped.
    void selectFile(int tab);
    // Shows the still in the file stillFile in the preview box of kind (5, 6 or
    // 7). False, after a warning through prompt, when it does not decode.
    bool showPreview(const QString &stillFile, int kind, Prompt &prompt);
    // The still of picture in at most maxBytes, with the progress shown on
    // the shown sub-tab; the path of its file, "" when it cannot be made.
    QString transformPicture(const QString &picture, qint64 maxBytes);

    // The picture chosen on a sub-tab (0 power-on, 1 TV, 2 radio) as it
    // will be saved (704 x 576); null when none.
    QImage chosenImage(int tab) const;
    // Takes the picture at path (704 x 576) as chosen on a sub-tab, as
    // Select File does; false when it cannot be read.
    bool setChosenPicture(int tab, const QString &path);
    void clearDocument();
    // Empties all sub-tabs and enables only the one of kind (5, 6 or 7).
    void prepareDocument(int kind);

Q_SIGNALS:
    void subTabChanged(int index);
    // A picture was chosen: the logo of kind (5, 6 or 7) has changes to save.
    void modified(int kind);

private:
    struct Page {
        QLineEdit *path;
        QPushButton *select;
        QLabel *image;
        QLabel *preview;
        QProgressBar *progress;
        // How the chosen picture is made 704 x 576, when it is another size.
        std::optional<PictureFit> fit;
    };
    void emptyPage(Page &page);
    QString &chosenName(int tab);

    QTabWidget *m_tabs;
    std::array<Page, 3> m_pages;
    Prompt *m_prompt = nullptr;
    FileChooser *m_chooser = nullptr;
    PictureFitChooser m_askFit;
};
