#include "ClassicLook.h"

#include <QApplication>
#include <QColor>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>

namespace platform {

QPalette classicPalette()
{
    const QColor face(0xc0, 0xc0, 0xc0), white(0xff, 0xff, 0xff);
    const QColor grey(0x80, 0x80, 0x80), black(0x00, 0x00, 0x00);
    QPalette palette(black, face, white, grey, grey, black, white, white, face);
    palette.setColor(QPalette::Midlight, face);
    palette.setColor(QPalette::Shadow, black);
    palette.setColor(QPalette::ButtonText, black);
    palette.setColor(QPalette::AlternateBase, white);
    palette.setColor(QPalette::Highlight, QColor(0x00, 0x00, 0x80));
    palette.setColor(QPalette::HighlightedText, white);
    palette.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xe1));
    palette.setColor(QPalette::ToolTipText, black);
    palette.setColor(QPalette::PlaceholderText, grey);
    palette.setColor(QPalette::Link, QColor(0x00, 0x00, 0xff));
    // Qt would draw the controls of a window that is not active in other
    // colours; the classic desktop draws them the same, active or not.
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = QPalette::ColorRole(role);
        palette.setBrush(QPalette::Inactive, r, palette.brush(QPalette::Active, r));
    }
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::ButtonText, QPalette::Text, QPalette::HighlightedText})
        palette.setColor(QPalette::Disabled, role, grey);
    palette.setColor(QPalette::Disabled, QPalette::Base, face);
    return palette;
}

namespace {

int screenDpi()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? int(std::lround(screen->logicalDotsPerInchY())) : 96;
}

} // namespace

QFont classicFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, scaledToScreen(11)));
    renderCrisply(font);
    return font;
}

void renderCrisply(QFont &font)
{
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoSubpixelAntialias));
}

int scaledToScreen(int designPixels)
{
    return int(std::lround(double(designPixels) * screenDpi() / 96));
}

namespace {

// Qt's "Windows" style, put right where it draws buttons otherwise than the
// classic desktop does.
class ClassicStyle : public QProxyStyle
{
public:
    ClassicStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows"))) {}

    // The style draws the default button's black frame a pixel inside the
    // button at the right and at the bottom, over the bevel's own black
    // line, so that the outermost column and row keep the face colour, and
    // above 96 dpi it leaves out the frame's corners. The classic frame runs
    // along all four edges.
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element != PE_FrameDefaultButton) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const QRect r = option->rect;
        const QColor frame = option->palette.color(QPalette::Shadow);
        painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), frame);
        painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), frame);
        painter->fillRect(QRect(r.left(), r.top(), 1, r.height()), frame);
        painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), frame);
    }

    // The style keeps room for the default button's frame round every
    // button that may become the default, Qt's dialog buttons and the
    // program's alike, so their bevel stood a pixel inside their edges; on
    // the classic desktop only the default button has its bevel inside a
    // frame.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
        if ((element == CE_PushButton || element == CE_PushButtonBevel) && button &&
            (button->features & QStyleOptionButton::AutoDefaultButton) &&
            !(button->features & QStyleOptionButton::DefaultButton)) {
            QStyleOptionButton plain(*button);
            plain.features &= ~QStyleOptionButton::AutoDefaultButton;
            QProxyStyle::drawControl(element, &plain, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

void useClassicLook()
{
    QApplication::setStyle(new ClassicStyle);
    QApplication::setPalette(classicPalette());
    QApplication::setFont(classicFont());
}

} // namespace platform
