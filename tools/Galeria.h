#pragma once

#include <QString>
#include <functional>
#include <vector>

class QWidget;
class TServicoPedidos;

// The windows of the program and of the frame, each in each of its modes, as the gallery
// pictures them and the tests open and close them: one entry per picture.
struct TGalleryWindow {
    QString name;    // the picture's file name without ".png"
    QString caption; // what it shows
    // Opens the window on the station's database, hands it to capture once it shows, and
    // closes it before returning.
    std::function<void(TServicoPedidos& servico, const std::function<void(QWidget*)>& capture)>
        open;
};

const std::vector<TGalleryWindow>& GalleryWindows();
