#pragma once

#include <QColor>
#include <QRect>
#include <QString>

namespace platform {

// The settings of a form definition that describe the window itself: what
// the form builder collects before it builds anything, and what the window
// keeps once built.
struct WindowDesign
{
    // Outer position and size: frame and caption bar included.
    QRect bounds{0, 0, 320, 240};
    QString caption;
    QColor colour;
    QColor fontColour;
    QString fontName = QStringLiteral("MS Sans Serif");
    int fontHeight = -11;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int pixelsPerInch = 96;
    int textHeight = 13;
    bool visible = false;
};

} // namespace platform
