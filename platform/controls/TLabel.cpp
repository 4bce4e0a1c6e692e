#include "TLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

TLabel::TLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(false);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    setMargin(0);
    setIndent(0);
    // A definition without a width leaves the label as wide as its caption.
    resize(0, 0);
}

// Qt relates a field to its label through the label's buddy, which is what
// its accessibility interfaces report. A buddy also makes Qt read an '&' in
// the caption as an access key; the caption is drawn here without that, its
// name is kept as written, and the access key is ignored below.
void TLabel::labelField(QWidget *field)
{
    setBuddy(field);
    setAccessibleName(text());
    field->setAccessibleName(text());
}

bool TLabel::event(QEvent *event)
{
    if (event->type() == QEvent::Shortcut)
        return true;
    return QLabel::event(event);
}

void TLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(),
                          text(), foregroundRole());
}
