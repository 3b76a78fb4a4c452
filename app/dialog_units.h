// Dialog layouts given in dialog units: a horizontal unit is a quarter of
// the dialog font's average character width and a vertical unit an eighth of
// its height, so a layout keeps its proportions with any font.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QSize>

namespace veltrane::app {

class DialogUnits {
public:
    /// The units of the classic 8-point dialog font: 6 by 13 pixels.
    DialogUnits() = default;
    /// The units of font, measured as the average width of the 52 letters
    /// and the font's height.
    explicit DialogUnits(const QFont& font)
    {
        QFontMetrics metrics(font);
        int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        baseX_ = (width / 26 + 1) / 2;
        baseY_ = metrics.height();
    }

    int X(int units) const { return (units * baseX_ + 2) / 4; }
    int Y(int units) const { return (units * baseY_ + 4) / 8; }
    QRect Rect(int x, int y, int w, int h) const { return QRect(X(x), Y(y), X(w), Y(h)); }
    QSize Size(int w, int h) const { return QSize(X(w), Y(h)); }

private:
    int baseX_ = 6;
    int baseY_ = 13;
};

}  // namespace veltrane::app
