#include "TMemo.h"

#include "LongText.h"
#include "MemoLayout.h"
#include "TMemoAccessible.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// The space between the border and the text at either side.
constexpr int HorizontalPadding = 2;

// A caret moves by characters and words as Qt's layout counts them on the
// whole paragraph; they are counted on a stretch around it instead, which
// gives the same places once it reaches past the neighbouring words.
constexpr int Context = 64;
constexpr int FirstStretch = 256;

QString textOf(const QTextBlock &block, int start, int count)
{
    const QTextDocument *doc = block.document();
    const int at = block.position() + start;
    count = std::clamp(count, 0, block.length() - 1 - start);
    QString text(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        text[i] = doc->characterAt(at + i);
    return text;
}

} // namespace

struct TMemo::LaidOut
{
    QTextLayout own;
    const QTextLayout *layout = nullptr;
    QTextLine line;
    int base = 0;
};

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    // The document's layout wraps long paragraphs by a line table; Qt's
    // field takes any layout of its kind.
    auto *doc = new QTextDocument(this);
    m_layout = new MemoLayout(doc);
    doc->setDocumentLayout(m_layout);
    doc->setDefaultFont(font());
    setDocument(doc);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    // The document's own margin lies above its first line only, so the text
    // would move as the field scrolls from the first line to the second;
    // the space around the text is kept outside the document instead.
    document()->setDocumentMargin(0);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // What Qt's field repaints after a change is where it would have drawn
    // it; while the field draws itself, all of its few lines are drawn.
    const auto redraw = [this] {
        if (editsItself())
            viewport()->update();
    };
    connect(doc, &QTextDocument::contentsChanged, this, [this] {
        if (editsItself() != m_describedAsLong)
            renewAccessibility();
    });
    static const bool describedOnce = [] {
        QAccessible::installFactory(&TMemoAccessible::create);
        return true;
    }();
    Q_UNUSED(describedOnce);
    // Qt's field scrolls by moving what it drew, the pixel below the lines
    // with it, which would then show the top of a line that scrolled away.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &, int dy) {
        if (dy != 0)
            viewport()->update(0, viewport()->height() - 1, viewport()->width(), 1);
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, redraw);
    connect(this, &QPlainTextEdit::selectionChanged, this, redraw);
    connect(doc, &QTextDocument::contentsChanged, this, redraw);
}

void TMemo::renewAccessibility()
{
    m_describedAsLong = editsItself();
    if (QAccessibleInterface *described = QAccessible::queryAccessibleInterface(this))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(described));
}

bool TMemo::editsItself() const
{
    return m_layout->hasLongParagraph();
}

int TMemo::lineHeight() const
{
    // Measured the way the document lays out its lines, which round up.
    QTextLayout probe(QStringLiteral("X"), font());
    probe.beginLayout();
    const QTextLine line = probe.createLine();
    probe.endLayout();
    return std::max(1, int(line.height()));
}

void TMemo::fitTextAreaToLines()
{
    // The style's sunken frame lies round the margins set here.
    const int border = frameWidth();
    const int inside = std::max(0, height() - 2 * border);
    const int line = lineHeight();
    // Qt's field takes a line to fit only if it leaves a pixel to spare
    // below it: in a text area exactly as high as its lines, it would let
    // the text scroll one line past its end, where an edit that made the
    // text shorter left it showing nothing, and would show the caret's line
    // a pixel short. The text area is a pixel higher than its lines, and
    // that pixel is never drawn on.
    const int lines = std::max(1, (inside - 1) / line);
    const int spare = std::max(0, inside - lines * line - 1);
    const int above = spare / 2;
    setViewportMargins(HorizontalPadding, above, HorizontalPadding, spare - above);
}

// A change of width or font makes Qt's layout set every paragraph back to
// one line, without a change of the document that would tell.
void TMemo::rewrapIfNeeded()
{
    m_layout->setWrapWidth(viewport()->width());
    if (m_layout->rewrap())
        viewport()->update();
}

void TMemo::resizeEvent(QResizeEvent *event)
{
    fitTextAreaToLines();
    QPlainTextEdit::resizeEvent(event);
    rewrapIfNeeded();
}

void TMemo::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        fitTextAreaToLines();
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        rewrapIfNeeded();
}

void TMemo::showEvent(QShowEvent *event)
{
    QPlainTextEdit::showEvent(event);
    rewrapIfNeeded();
}

// The pixel row below the lines is drawn as part of none of them, and the
// mouse there points at the last line drawn, not at the hidden one below.
// Qt's field leaves the caret where the mouse put it even on a line out of
// view, such as one of which a pixel shows at an edge; the memo shows it.
bool TMemo::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        break;
    default:
        return QPlainTextEdit::viewportEvent(event);
    }
    auto *mouse = static_cast<QMouseEvent *>(event);
    const qreal hidden = viewport()->height() - 1;
    const qreal y = mouse->position().y();
    bool handled = false;
    if (y >= hidden && y < hidden + 1) {
        const QPointF up(0, 1);
        QMouseEvent moved(mouse->type(), mouse->position() - up, mouse->scenePosition() - up,
                          mouse->globalPosition() - up, mouse->button(), mouse->buttons(),
                          mouse->modifiers(), mouse->pointingDevice());
        handled = QPlainTextEdit::viewportEvent(&moved);
        event->setAccepted(moved.isAccepted());
    } else {
        handled = QPlainTextEdit::viewportEvent(event);
    }
    if (!editsItself() && (mouse->type() != QEvent::MouseMove || mouse->buttons()))
        ensureCursorVisible();
    return handled;
}

int TMemo::lineCountOf(const QTextBlock &block) const
{
    if (const ParagraphLines *lines = m_layout->linesOf(block))
        return lines->lineCount();
    m_layout->blockBoundingRect(block);
    return std::max(1, block.layout()->lineCount());
}

int TMemo::lineStartOf(const Line &line) const
{
    if (const ParagraphLines *lines = m_layout->linesOf(line.block))
        return lines->lineStart(line.index);
    m_layout->blockBoundingRect(line.block);
    const QTextLayout *layout = line.block.layout();
    return layout->lineCount() ? layout->lineAt(line.index).textStart() : 0;
}

int TMemo::lineEndOf(const Line &line) const
{
    if (const ParagraphLines *lines = m_layout->linesOf(line.block))
        return lines->lineEnd(line.index);
    m_layout->blockBoundingRect(line.block);
    const QTextLayout *layout = line.block.layout();
    if (!layout->lineCount())
        return 0;
    const QTextLine l = layout->lineAt(line.index);
    return l.textStart() + l.textLength();
}

TMemo::Line TMemo::lineAt(int position) const
{
    const QTextBlock block =
        document()->findBlock(std::clamp(position, 0, document()->characterCount() - 1));
    const int at = m_layout->toLaidOut(block, position - block.position());
    if (const ParagraphLines *lines = m_layout->linesOf(block))
        return {block, lines->lineAt(at)};
    m_layout->blockBoundingRect(block);
    const QTextLine line = block.layout()->lineForTextPosition(at);
    return {block, line.isValid() ? line.lineNumber() : 0};
}

bool TMemo::next(Line &line) const
{
    if (line.index + 1 < lineCountOf(line.block)) {
        ++line.index;
        return true;
    }
    const QTextBlock after = line.block.next();
    if (!after.isValid())
        return false;
    line = {after, 0};
    return true;
}

bool TMemo::previous(Line &line) const
{
    if (line.index > 0) {
        --line.index;
        return true;
    }
    const QTextBlock before = line.block.previous();
    if (!before.isValid())
        return false;
    line = {before, lineCountOf(before) - 1};
    return true;
}

void TMemo::layOut(const Line &line, LaidOut &laid) const
{
    if (const ParagraphLines *lines = m_layout->linesOf(line.block)) {
        const QTextBlock block = line.block;
        const MemoLayout *layout = m_layout;
        lines->layOutLine(
            laid.own,
            [&](int start, int count) { return layout->laidOutText(block, start, count); },
            line.index);
        laid.layout = &laid.own;
        laid.line = laid.own.lineAt(0);
        laid.base = lines->lineStart(line.index);
        return;
    }
    m_layout->blockBoundingRect(line.block);
    laid.layout = line.block.layout();
    laid.line = laid.layout->lineAt(line.index);
    laid.base = 0;
}

int TMemo::nextPosition(int position, bool word) const
{
    const QTextBlock block = document()->findBlock(position);
    const int at = position - block.position();
    const int length = block.length() - 1;
    // Past the end of a paragraph comes the start of the next, as in Qt.
    if (at >= length)
        return block.next().isValid() ? position + 1 : position;
    const auto mode = word ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    const int start = std::max(0, at - Context);
    for (int stretch = FirstStretch;; stretch *= 4) {
        const int end = std::min(length, at + stretch);
        const QTextLayout layout(textOf(block, start, end - start));
        const int found = start + layout.nextCursorPosition(at - start, mode);
        if (found < end || end == length)
            return block.position() + found;
    }
}

int TMemo::previousPosition(int position, bool word) const
{
    const QTextBlock block = document()->findBlock(position);
    const int at = position - block.position();
    if (at <= 0)
        return std::max(0, position - 1);
    const int length = block.length() - 1;
    const auto mode = word ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    const int end = std::min(length, at + Context);
    for (int stretch = FirstStretch;; stretch *= 4) {
        const int start = std::max(0, at - stretch);
        const QTextLayout layout(textOf(block, start, end - start));
        const int found = start + layout.previousCursorPosition(at - start, mode);
        if (found > start || start == 0)
            return block.position() + found;
    }
}

// Where End takes the caret: the end of the line, but before the space at
// which a wrapped line breaks, as in Qt.
int TMemo::endOfLine(const Line &line) const
{
    int end = lineEndOf(line);
    if (line.index + 1 < lineCountOf(line.block) && end > lineStartOf(line) &&
        m_layout->laidOutText(line.block, end - 1, 1).front().isSpace())
        --end;
    return line.block.position() + m_layout->fromLaidOut(line.block, end);
}

// Up and Down as Qt's cursor moves: to the same x on the line above or
// below, kept while the caret goes on up or down.
bool TMemo::moveVertically(QTextCursor &cursor, QTextCursor::MoveMode mode, bool down,
                           qreal &x) const
{
    const int position = cursor.position();
    Line line = lineAt(position);
    if (x < 0) {
        LaidOut here;
        layOut(line, here);
        x = here.line.cursorToX(laidOutPlace(position) - here.base);
    }
    if (!(down ? next(line) : previous(line)))
        return false;
    LaidOut there;
    layOut(line, there);
    const int at = placeAtX(line, there, x);
    cursor.setPosition(line.block.position() + m_layout->fromLaidOut(line.block, at), mode);
    return true;
}

// Where Qt's layout puts the caret for an x on a line: right of a line
// that wraps, it goes before the space at which the line breaks, which a
// line laid out alone does not know to do.
int TMemo::placeAtX(const Line &line, const LaidOut &laid, qreal x) const
{
    const int at = laid.line.xToCursor(x);
    const bool wraps = line.index + 1 < lineCountOf(line.block);
    if (laid.layout == &laid.own && wraps && at == laid.line.textLength() &&
        x >= laid.line.naturalTextWidth())
        return laid.base + laid.own.previousCursorPosition(at);
    return laid.base + at;
}

// A place of the document in its paragraph as laid out.
int TMemo::laidOutPlace(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    return m_layout->toLaidOut(block, position - block.position());
}

// The keys that move the caret, as Qt's field maps them, with the moves
// that Qt works out on the whole paragraph's layout done here; returns
// whether the key was one of them.
bool TMemo::moveKey(QKeyEvent *event)
{
    using Op = QTextCursor::MoveOperation;
    struct Binding
    {
        QKeySequence::StandardKey key;
        Op op;
        bool select;
    };
    static const Binding Bindings[] = {
        {QKeySequence::MoveToNextChar, QTextCursor::Right, false},
        {QKeySequence::MoveToPreviousChar, QTextCursor::Left, false},
        {QKeySequence::SelectNextChar, QTextCursor::Right, true},
        {QKeySequence::SelectPreviousChar, QTextCursor::Left, true},
        {QKeySequence::MoveToNextWord, QTextCursor::WordRight, false},
        {QKeySequence::MoveToPreviousWord, QTextCursor::WordLeft, false},
        {QKeySequence::SelectNextWord, QTextCursor::WordRight, true},
        {QKeySequence::SelectPreviousWord, QTextCursor::WordLeft, true},
        {QKeySequence::MoveToStartOfLine, QTextCursor::StartOfLine, false},
        {QKeySequence::MoveToEndOfLine, QTextCursor::EndOfLine, false},
        {QKeySequence::SelectStartOfLine, QTextCursor::StartOfLine, true},
        {QKeySequence::SelectEndOfLine, QTextCursor::EndOfLine, true},
        {QKeySequence::MoveToStartOfBlock, QTextCursor::StartOfBlock, false},
        {QKeySequence::MoveToEndOfBlock, QTextCursor::EndOfBlock, false},
        {QKeySequence::SelectStartOfBlock, QTextCursor::StartOfBlock, true},
        {QKeySequence::SelectEndOfBlock, QTextCursor::EndOfBlock, true},
        {QKeySequence::MoveToStartOfDocument, QTextCursor::Start, false},
        {QKeySequence::MoveToEndOfDocument, QTextCursor::End, false},
        {QKeySequence::SelectStartOfDocument, QTextCursor::Start, true},
        {QKeySequence::SelectEndOfDocument, QTextCursor::End, true},
        {QKeySequence::MoveToNextLine, QTextCursor::Down, false},
        {QKeySequence::MoveToPreviousLine, QTextCursor::Up, false},
        {QKeySequence::SelectNextLine, QTextCursor::Down, true},
        {QKeySequence::SelectPreviousLine, QTextCursor::Up, true},
    };
    const Binding *found = nullptr;
    for (const Binding &b : Bindings) {
        if (event == b.key) {
            found = &b;
            break;
        }
    }
    if (!found) {
        if (event == QKeySequence::MoveToNextPage || event == QKeySequence::MoveToPreviousPage)
            movePage(event == QKeySequence::MoveToNextPage, QTextCursor::MoveAnchor);
        else if (event == QKeySequence::SelectNextPage || event == QKeySequence::SelectPreviousPage)
            movePage(event == QKeySequence::SelectNextPage, QTextCursor::KeepAnchor);
        else
            return false;
        return true;
    }
    const auto mode = found->select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    QTextCursor cursor = textCursor();
    const int position = cursor.position();
    const Line line = lineAt(position);
    int target = position;
    switch (found->op) {
    case QTextCursor::Right:
        target = !found->select && cursor.hasSelection() ? cursor.selectionEnd()
                                                         : nextPosition(position, false);
        break;
    case QTextCursor::Left:
        target = !found->select && cursor.hasSelection() ? cursor.selectionStart()
                                                         : previousPosition(position, false);
        break;
    case QTextCursor::WordRight:
        target = nextPosition(position, true);
        break;
    case QTextCursor::WordLeft:
        target = previousPosition(position, true);
        break;
    case QTextCursor::StartOfLine:
        target = line.block.position() + m_layout->fromLaidOut(line.block, lineStartOf(line));
        break;
    case QTextCursor::EndOfLine:
        target = endOfLine(line);
        break;
    case QTextCursor::StartOfBlock:
        target = line.block.position();
        break;
    case QTextCursor::EndOfBlock:
        target = line.block.position() + line.block.length() - 1;
        break;
    case QTextCursor::Start:
        target = 0;
        break;
    case QTextCursor::End:
        target = document()->characterCount() - 1;
        break;
    default: {
        // Selecting up from the first line or down from the last goes to
        // the start or the end of the text, as in Qt's field.
        Line beyond = line;
        const bool down = found->op == QTextCursor::Down;
        if (found->select && !(down ? next(beyond) : previous(beyond))) {
            cursor.setPosition(down ? document()->characterCount() - 1 : 0, mode);
            setCursorKeepingGoal(cursor, -1);
            return true;
        }
        qreal x = m_goalAt == position ? m_goalX : -1;
        moveVertically(cursor, mode, down, x);
        setCursorKeepingGoal(cursor, x);
        return true;
    }
    }
    cursor.setPosition(target, mode);
    setCursorKeepingGoal(cursor, -1);
    return true;
}

void TMemo::setCursorKeepingGoal(const QTextCursor &cursor, qreal x)
{
    setTextCursor(cursor);
    m_goalX = x;
    m_goalAt = x < 0 ? -1 : cursor.position();
}

// The page keys as Qt's field takes them: the view goes on by as many
// lines as it shows, and the caret with it, at the same x.
void TMemo::movePage(bool down, QTextCursor::MoveMode mode)
{
    QTextCursor cursor = textCursor();
    qreal x = m_goalAt == cursor.position() ? m_goalX : -1;
    for (int i = visibleLines(); i > 0; --i) {
        if (!moveVertically(cursor, mode, down, x)) {
            break;
        }
    }
    setCursorKeepingGoal(cursor, x);
}

// The keys that delete by characters or words, which Qt's cursor would
// count on the whole paragraph's layout.
bool TMemo::deleteKey(QKeyEvent *event)
{
    if (isReadOnly())
        return false;
    QTextCursor cursor = textCursor();
    const int position = cursor.position();
    if (event == QKeySequence::Delete) {
        if (!cursor.hasSelection())
            cursor.setPosition(nextPosition(position, false), QTextCursor::KeepAnchor);
    } else if (event == QKeySequence::DeleteEndOfWord) {
        if (!cursor.hasSelection())
            cursor.setPosition(nextPosition(position, true), QTextCursor::KeepAnchor);
    } else if (event == QKeySequence::DeleteStartOfWord) {
        if (!cursor.hasSelection())
            cursor.setPosition(previousPosition(position, true), QTextCursor::KeepAnchor);
    } else {
        return false;
    }
    cursor.removeSelectedText();
    setCursorKeepingGoal(cursor, -1);
    return true;
}

void TMemo::keyPressEvent(QKeyEvent *event)
{
    if (editsItself() && (moveKey(event) || deleteKey(event))) {
        event->accept();
        return;
    }
    // Qt's field types, erases, splits paragraphs, undoes and uses the
    // clipboard without laying out what it changes. The x that Up and Down
    // keep goes only with a change of the text or the caret, as in Qt's
    // field: copying the selection keeps it.
    const QTextCursor before = textCursor();
    const int revision = document()->revision();
    QPlainTextEdit::keyPressEvent(event);
    if (document()->revision() != revision || textCursor() != before)
        m_goalAt = -1;
    // Qt's field leaves the view where it was when everything is selected,
    // and a field one line high would then show a line without the caret.
    if (event->matches(QKeySequence::SelectAll))
        ensureCursorVisible();
}

int TMemo::visibleLines() const
{
    const qreal height = m_layout->lineHeight();
    return std::max(1, int(viewport()->height() / std::max<qreal>(1, height)));
}

TMemo::Line TMemo::topLine() const
{
    return lineAt(std::clamp(m_topAt, 0, document()->characterCount() - 1));
}

// Scrolls no further than needed to show the caret's line, as Qt's field does.
void TMemo::keepCaretInView() const
{
    const Line caret = lineAt(textCursor().position());
    Line top = topLine();
    top.block = document()->findBlock(top.block.position());
    const auto startOf = [this](const Line &l) { return l.block.position() + lineStartOf(l); };
    const int caretStart = startOf(caret);
    if (caretStart <= startOf(top)) {
        m_topAt = caretStart;
        return;
    }
    Line probe = top;
    for (int i = 1; i < visibleLines(); ++i) {
        if (!next(probe))
            break;
    }
    if (caretStart <= startOf(probe)) {
        m_topAt = startOf(top);
        return;
    }
    Line first = caret;
    for (int i = 1; i < visibleLines(); ++i) {
        if (!previous(first))
            break;
    }
    m_topAt = startOf(first);
}

void TMemo::drawLine(QPainter &painter, const Line &line, qreal y) const
{
    LaidOut laid;
    layOut(line, laid);
    const QTextCursor cursor = textCursor();
    const QTextBlock &block = line.block;
    const auto place = [&](int position) {
        const int at = std::clamp(position - block.position(), 0, block.length());
        return m_layout->toLaidOut(block, at) - laid.base;
    };
    QList<QTextLayout::FormatRange> selection;
    if (cursor.hasSelection()) {
        const int start = std::max(place(cursor.selectionStart()), 0);
        const int end = std::min(place(cursor.selectionEnd()), int(laid.layout->text().size()));
        if (start < end) {
            QTextLayout::FormatRange range{start, end - start, {}};
            range.format.setBackground(palette().brush(QPalette::Highlight));
            range.format.setForeground(palette().brush(QPalette::HighlightedText));
            selection << range;
        }
    }
    const qreal height = m_layout->lineHeight();
    const QPointF origin(0, y - laid.line.y());
    painter.save();
    painter.setClipRect(QRectF(0, y, viewport()->width(), height), Qt::IntersectClip);
    laid.layout->draw(&painter, origin, selection);
    const int preeditAt = m_layout->preeditIn(block);
    if (preeditAt >= 0) {
        // The unfinished word is underlined where it stands on this line.
        const int lineStart = laid.line.textStart();
        const int from = std::max(preeditAt - laid.base, lineStart);
        const int to =
            std::min(preeditAt + m_preeditLength - laid.base, lineStart + laid.line.textLength());
        if (from < to) {
            const qreal under = y + laid.line.ascent() + 1;
            painter.drawLine(QPointF(laid.line.cursorToX(from), under),
                             QPointF(laid.line.cursorToX(to), under));
        }
    }
    const int caret = laidOutCaret();
    const Line caretLine = lineAtLaidOut(cursor.block(), caret);
    if (caretLine.block == block && caretLine.index == line.index && hasFocus() && !isReadOnly())
        laid.layout->drawCursor(&painter, origin, caret - laid.base);
    painter.restore();
}

// Where the caret is drawn in its paragraph as laid out: after the part of
// an unfinished word that the input method puts before it.
int TMemo::laidOutCaret() const
{
    const QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const int at = cursor.position() - block.position();
    const int shift = m_layout->preeditIn(block) == at ? m_preeditCursor : 0;
    return m_layout->toLaidOut(block, at) + shift;
}

TMemo::Line TMemo::lineAtLaidOut(const QTextBlock &block, int at) const
{
    if (const ParagraphLines *lines = m_layout->linesOf(block))
        return {block, lines->lineAt(at)};
    m_layout->blockBoundingRect(block);
    const QTextLine line = block.layout()->lineForTextPosition(at);
    return {block, line.isValid() ? line.lineNumber() : 0};
}

void TMemo::paintEvent(QPaintEvent *event)
{
    if (!editsItself()) {
        // Qt's field draws every paragraph that reaches into what it is told
        // to draw: the one starting on the pixel below the lines would show
        // its tallest letters above its top.
        const QRect lines(0, 0, viewport()->width(), viewport()->height() - 1);
        QPaintEvent onLines(event->region() & lines);
        QPlainTextEdit::paintEvent(&onLines);
        QPainter(viewport())
            .fillRect(0, lines.height(), lines.width(), 1, palette().brush(QPalette::Base));
        return;
    }
    keepCaretInView();
    QPainter painter(viewport());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    const qreal height = m_layout->lineHeight();
    Line line = topLine();
    for (int row = 0; row < visibleLines(); ++row) {
        drawLine(painter, line, row * height);
        if (!next(line))
            break;
    }
}

std::pair<int, int> TMemo::caretLine() const
{
    const Line line = lineAt(textCursor().position());
    const int start = lineStartOf(line);
    return {line.block.position() + start, lineEndOf(line) - start};
}

QRect TMemo::caretRect() const
{
    keepCaretInView();
    const int caret = laidOutCaret();
    const Line line = lineAtLaidOut(textCursor().block(), caret);
    Line row = topLine();
    int rows = 0;
    while (rows < visibleLines() && !(row.block == line.block && row.index == line.index)) {
        if (!next(row))
            break;
        ++rows;
    }
    LaidOut laid;
    layOut(line, laid);
    const qreal x = laid.line.cursorToX(caret - laid.base);
    const qreal height = m_layout->lineHeight();
    return QRectF(x, rows * height, cursorWidth(), height).toRect();
}

int TMemo::positionAt(const QPoint &point) const
{
    keepCaretInView();
    const qreal height = m_layout->lineHeight();
    Line line = topLine();
    for (int row = int(std::floor(point.y() / height)); row > 0; --row) {
        if (!next(line))
            break;
    }
    for (int row = int(std::floor(point.y() / height)); row < 0; ++row) {
        if (!previous(line))
            break;
    }
    LaidOut laid;
    layOut(line, laid);
    const int at = placeAtX(line, laid, point.x());
    return line.block.position() + m_layout->fromLaidOut(line.block, at);
}

QRect TMemo::characterRect(int offset) const
{
    if (!editsItself() || offset < 0 || offset >= document()->characterCount() - 1)
        return QRect();
    keepCaretInView();
    const Line target = lineAt(offset);
    Line row = topLine();
    int rows = 0;
    while (!(row.block == target.block && row.index == target.index)) {
        if (++rows >= visibleLines() || !next(row))
            return QRect();
    }
    LaidOut laid;
    layOut(target, laid);
    const int at = laidOutPlace(offset) - laid.base;
    const qreal left = laid.line.cursorToX(at);
    const qreal right = laid.line.cursorToX(std::min(at + 1, int(laid.layout->text().size())));
    const qreal height = m_layout->lineHeight();
    return QRectF(std::min(left, right), rows * height, std::abs(right - left), height)
        .toAlignedRect();
}

int TMemo::characterAt(const QPoint &point) const
{
    return positionAt(point);
}

void TMemo::mousePressEvent(QMouseEvent *event)
{
    if (!editsItself() || event->button() != Qt::LeftButton) {
        // A press inside the selection would let Qt's field drag the
        // selected text away; the classic field has no such drag, and a
        // press there starts a new selection as anywhere else.
        if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier) &&
            textCursor().hasSelection()) {
            const int at = cursorForPosition(event->position().toPoint()).position();
            QTextCursor cursor = textCursor();
            if (at >= cursor.selectionStart() && at <= cursor.selectionEnd()) {
                cursor.clearSelection();
                setTextCursor(cursor);
            }
        }
        QPlainTextEdit::mousePressEvent(event);
        return;
    }
    QTextCursor cursor = textCursor();
    const int position = positionAt(event->position().toPoint());
    if (event->modifiers() & Qt::ShiftModifier) {
        m_anchor = cursor.anchor();
        cursor.setPosition(position, QTextCursor::KeepAnchor);
    } else {
        m_anchor = position;
        cursor.setPosition(position);
    }
    setCursorKeepingGoal(cursor, -1);
    event->accept();
}

void TMemo::mouseMoveEvent(QMouseEvent *event)
{
    if (!editsItself()) {
        QPlainTextEdit::mouseMoveEvent(event);
        return;
    }
    if (event->buttons() & Qt::LeftButton) {
        QTextCursor cursor = textCursor();
        cursor.setPosition(m_anchor);
        cursor.setPosition(positionAt(event->position().toPoint()), QTextCursor::KeepAnchor);
        setCursorKeepingGoal(cursor, -1);
    }
    event->accept();
}

void TMemo::mouseReleaseEvent(QMouseEvent *event)
{
    if (!editsItself()) {
        QPlainTextEdit::mouseReleaseEvent(event);
        return;
    }
    if (QGuiApplication::clipboard()->supportsSelection() && textCursor().hasSelection())
        QGuiApplication::clipboard()->setText(textCursor().selection().toPlainText(),
                                              QClipboard::Selection);
    event->accept();
}

void TMemo::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!editsItself() || event->button() != Qt::LeftButton) {
        QPlainTextEdit::mouseDoubleClickEvent(event);
        return;
    }
    const auto [start, end] = wordAt(positionAt(event->position().toPoint()));
    m_anchor = start;
    QTextCursor cursor = textCursor();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    setCursorKeepingGoal(cursor, -1);
    event->accept();
}

// Qt pastes from a clipboard that holds nothing by reading the first of its
// formats, which there is not: a middle click with no selection anywhere on
// the desktop would end the program.
void TMemo::insertFromMimeData(const QMimeData *source)
{
    if (!source || source->formats().isEmpty())
        return;
    QPlainTextEdit::insertFromMimeData(source);
}

// The word a double click selects, as Qt's cursor finds it: back to the
// start of the word the place is in or after, then on over letters, or
// over a run of separators.
std::pair<int, int> TMemo::wordAt(int position) const
{
    const QTextDocument *doc = document();
    const QTextBlock block = doc->findBlock(position);
    const int at = position - block.position();
    const int length = block.length() - 1;
    const auto separator = [](QChar c) {
        return QStringView(u".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\").contains(c);
    };
    int start = position;
    if (at > 0) {
        const QChar before = doc->characterAt(position - 1);
        if (at < length || !(before.isSpace() || separator(before)))
            start = previousPosition(at < length ? position + 1 : position, true);
    }
    int end = start;
    const int last = block.position() + length;
    if (end < last && separator(doc->characterAt(end))) {
        while (end < last && separator(doc->characterAt(end)))
            ++end;
    } else {
        while (end < last && !doc->characterAt(end).isSpace() && !separator(doc->characterAt(end)))
            ++end;
    }
    return {start, end};
}

// Committed text replaces the selection, or the stretch next to the caret
// that the input method names, as in Qt's field; the unfinished word shows
// at the caret without being part of the text.
void TMemo::inputMethodEvent(QInputMethodEvent *event)
{
    if (!editsItself()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QTextCursor cursor = textCursor();
    const QString preedit = m_layout->preeditIn(cursor.block()) >= 0 ? m_preedit : QString();
    const bool input = !event->commitString().isEmpty() || event->replacementLength() > 0 ||
                       event->preeditString() != preedit;
    if (isReadOnly() || (!input && event->attributes().isEmpty())) {
        event->ignore();
        return;
    }
    // The word is taken out of the lines while the text changes, and put
    // back where the caret is afterwards.
    m_layout->setPreedit(-1, QString());
    cursor.beginEditBlock();
    if (input)
        cursor.removeSelectedText();
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        QTextCursor replaced = cursor;
        replaced.setPosition(cursor.position() + event->replacementStart());
        replaced.setPosition(replaced.position() + event->replacementLength(),
                             QTextCursor::KeepAnchor);
        replaced.insertText(event->commitString());
    }
    m_preeditCursor = int(event->preeditString().size());
    for (const QInputMethodEvent::Attribute &a : event->attributes()) {
        if (a.type == QInputMethodEvent::Selection) {
            const int start = cursor.block().position() + a.start;
            cursor.setPosition(start);
            cursor.setPosition(start + a.length, QTextCursor::KeepAnchor);
        } else if (a.type == QInputMethodEvent::Cursor) {
            m_preeditCursor = a.start;
        }
    }
    cursor.endEditBlock();
    m_preedit = input ? event->preeditString() : preedit;
    m_preeditLength = int(m_preedit.size());
    m_layout->setPreedit(cursor.position(), m_preedit);
    setCursorKeepingGoal(cursor, -1);
    viewport()->update();
    event->accept();
}

// An input method sees the stretch of text around the caret rather than
// the whole paragraph, which would be copied on every key.
QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (!editsItself())
        return QPlainTextEdit::inputMethodQuery(query);
    constexpr int Around = platform::longtext::InputMethodContext;
    const QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const int caret = cursor.position() - block.position();
    const int start = std::max(0, caret - Around);
    const QPoint offset = viewport()->geometry().topLeft();
    switch (query) {
    case Qt::ImCursorRectangle:
        return caretRect().translated(offset);
    case Qt::ImAnchorRectangle:
        return caretRect().translated(offset);
    case Qt::ImSurroundingText:
        return textOf(block, start, caret - start + Around);
    case Qt::ImCursorPosition:
        return caret - start;
    case Qt::ImAnchorPosition:
        return std::clamp(cursor.anchor() - block.position() - start, 0, caret - start + Around);
    case Qt::ImCurrentSelection:
        return cursor.selectedText();
    case Qt::ImTextBeforeCursor:
        return textOf(block, start, caret - start);
    case Qt::ImTextAfterCursor:
        return textOf(block, caret, Around);
    default:
        return QPlainTextEdit::inputMethodQuery(query);
    }
}
