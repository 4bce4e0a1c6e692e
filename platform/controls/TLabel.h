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

    // Makes this label the caption of a field for screen readers: the field
    // is labelled by it, and it is the label for the field. The caption
    // keeps showing an '&' as written and gives the field no access key.
    void labelField(QWidget *field);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
