// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

struct DocumentState;
class frmLogo;
class frmWPaper;

// What the picture support may ask of the window that shows the wallpaper
// and logo views, handed to ConnectPictures: the two views, which of them
// is on show and the state of the open documents.
class PictureHost {
public:
    virtual frmWPaper *wallpaperView() const = 0;
    virtual frmLogo *logoView() const = 0;
    // The wallpaper is the document on show (Save and Save As act on it).
    virtual bool wallpaperShown() const = 0;
    // The open documents (the bank counts of the logo's file).
    virtual const DocumentState &documentState() const = 0;

protected:
    ~PictureHost() = default;
};

// The document commands' picture steps: the preview after Open, the
// conversion of a chosen picture at Save.
struct PictureHooks {
    std::function<bool(const QString &data, int kind)> showPreview;
    std::function<QString(const QString &picture)> transform;
};
