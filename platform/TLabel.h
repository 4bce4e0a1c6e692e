#pragma once

#include <QLabel>

// Static text on one line, opaque in the window's colour, sized to its
// caption when the window is loaded. It never takes the focus, and an '&'
// in its caption is shown as it is.
class TLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TLabel(QWidget *parent = nullptr);
};
