// Qt's own plain text field made to stand for the memo's text area, for
// tests that give the same keys and clicks to both and compare.

#pragma once

#include "MemoLongMode.h"
#include "TMemo.h"

#include <QPlainTextEdit>
#include <QTextDocument>

#include <utility>

// What the tests read of the memo in long mode, to compare with Qt's field,
// which is no part of the memo's interface: the wrapped line the caret is
// on, as its start and length, and where the caret is drawn.
class TMemoProbe
{
public:
    static std::pair<int, int> caretLine(const TMemo &memo) { return memo.m_long->caretLine(); }
    static QRect caretRect(const TMemo &memo) { return memo.m_long->caretRect(); }
};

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
