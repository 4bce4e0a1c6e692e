// Qt's own plain text field made to stand for the memo's text area, for
// tests that give the same keys and clicks to both and compare.

#pragma once

#include <QPlainTextEdit>
#include <QTextDocument>

namespace memoreference {

// No frame, no scroll bars and no margin round the text, wrapping as the
// memo wraps; the test then gives it the size of the memo's text area.
inline void likeTheMemosTextArea(QPlainTextEdit &qt)
{
    qt.setFrameShape(QFrame::NoFrame);
    qt.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    qt.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    qt.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qt.document()->setDocumentMargin(0);
}

} // namespace memoreference
