#pragma once

#include <QFont>
#include <QPalette>

namespace platform {

// The colours of the classic desktop's standard scheme, under Qt's names:
// the button face (clBtnFace) for windows and buttons, white fields
// (clWindow) with black text (clWindowText), and the four shades of the
// 3-D edges, white and the face colour above and left, dark grey and black
// below and right.
QPalette classicPalette();

// The classic system font, 8 points ("MS Sans Serif", 11 pixels high at
// 96 dpi), scaled to the screen.
QFont classicFont();

// Makes text drawn in the font as crisp as the classic desktop's: every
// stem on whole pixels (full hinting), and grey edges at most, never the
// coloured ones of sub-pixel rendering.
void renderCrisply(QFont &font);

// A length of the design's 96 dpi on the screen, as the windows' contents
// are scaled: half a pixel rounds away from zero.
int scaledToScreen(int designPixels);

// Gives every window of the program, Qt's own dialogs and menus included,
// the classic look: Qt's built-in "Windows" style with the palette and the
// font above. Called once, after the application object exists.
void useClassicLook();

} // namespace platform
