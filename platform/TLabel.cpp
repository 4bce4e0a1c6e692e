/*
 * Configures QLabel once, at construction; painting stays Qt's.
 */
#include "TLabel.h"

TLabel::TLabel(QWidget *parent) : QLabel(parent)
{
    // Qt's default auto-detection could render tags as rich text.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(false);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    setMargin(0);
    setIndent(0);
}
