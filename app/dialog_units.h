// Dialog layouts given in dialog units: a horizontal unit is a quarter and
// a vertical unit an eighth of the dialog font's base size (6 by 13 pixels
// for the 8-point dialog font).
#pragma once

#include <QRect>
#include <QSize>

namespace veltrane::app {

class DialogUnits {
public:
    static constexpr int kBaseX = 6;
    static constexpr int kBaseY = 13;

    static int X(int units) { return (units * kBaseX + 2) / 4; }
    static int Y(int units) { return (units * kBaseY + 4) / 8; }
    static QRect Rect(int x, int y, int w, int h) { return QRect(X(x), Y(y), X(w), Y(h)); }
    static QSize Size(int w, int h) { return QSize(X(w), Y(h)); }
};

}  // namespace veltrane::app
