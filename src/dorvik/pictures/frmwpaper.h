#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// "Wallpaper Edit": the wallpaper document's view. Choosing and previewing
// pictures comes with the picture support; the shell uses what is here.
class frmWPaper final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmWPaper)

public:
    explicit frmWPaper(QWidget *parent = nullptr);

    // Full path of the chosen wallpaper picture.
    QString strSrcName;

    bool hasChosenPicture() const;
    bool previewVisible() const;
    void setSelectEnabled(bool enabled);

    // A document discarded, or prepared for a new file.
    void clearDocument();
    void prepareDocument();

private:
    void emptyPictures();

    QLineEdit *m_txtPic;
    QPushButton *m_cmdOpen;
    QLabel *m_imgPic;
    QLabel *m_picPreview;
    QLabel *m_lblPic;
};
