#include "TMemo.h"

#include "MemoLayout.h"
#include "MemoLongMode.h"
#include "TMemoAccessible.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    // The document's layout wraps long paragraphs by a line table; Qt's
    // field takes any layout of its kind.
    auto *doc = new QTextDocument(this);
    m_layout = new MemoLayout(doc);
    m_long = std::make_unique<MemoLongMode>(*this, m_layout);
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
        if (inLongMode())
            viewport()->update();
    };
    static const bool describedOnce = [] {
        QAccessible::installFactory(&TMemoAccessible::create);
        return true;
    }();
    Q_UNUSED(describedOnce);
    clearPixelRowOnScroll();
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, redraw);
    connect(this, &QPlainTextEdit::selectionChanged, this, redraw);
    connect(doc, &QTextDocument::contentsChanged, this, redraw);
    followDocument(doc);
}

TMemo::~TMemo() = default;

void TMemo::renewAccessibility()
{
    m_describedInLongMode = inLongMode();
    if (QAccessibleInterface *described = QAccessible::queryAccessibleInterface(this))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(described));
}

bool TMemo::inLongMode() const
{
    return m_longKeepsCaret;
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

void TMemo::keyPressEvent(QKeyEvent *event)
{
    if (inLongMode()) {
        event->setAccepted(m_long->keyPress(event));
        return;
    }
    // What is undone or done again may be a long paragraph, which Qt's field
    // would lay out whole to show the caret in it.
    const bool undo = event == QKeySequence::Undo;
    if ((undo || event == QKeySequence::Redo) && !isReadOnly()) {
        if (undo ? document()->isUndoAvailable() : document()->isRedoAvailable()) {
            changeText([this, undo](QTextCursor &cursor) {
                if (undo)
                    document()->undo(&cursor);
                else
                    document()->redo(&cursor);
            });
        }
        event->accept();
        return;
    }
    // So may what is pasted; Qt's field would then ask where its caret is.
    if (event == QKeySequence::Paste && !isReadOnly()) {
        insertFromMimeData(QGuiApplication::clipboard()->mimeData(MemoLongMode::pastedFrom(event)));
        if (!inLongMode())
            ensureCursorVisible();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
    // Qt's field leaves the view where it was when everything is selected,
    // and a field one line high would then show a line without the caret.
    if (event->matches(QKeySequence::SelectAll))
        ensureCursorVisible();
}

void TMemo::mousePressEvent(QMouseEvent *event)
{
    if (!inLongMode()) {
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
    m_long->mousePress(event);
}

void TMemo::mouseMoveEvent(QMouseEvent *event)
{
    if (inLongMode())
        m_long->mouseMove(event);
    else
        QPlainTextEdit::mouseMoveEvent(event);
}

void TMemo::mouseReleaseEvent(QMouseEvent *event)
{
    if (inLongMode())
        m_long->mouseRelease(event);
    else
        QPlainTextEdit::mouseReleaseEvent(event);
}

void TMemo::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!inLongMode())
        QPlainTextEdit::mouseDoubleClickEvent(event);
    else if (event->button() == Qt::LeftButton)
        m_long->mouseDoubleClick(event);
    else
        event->ignore();
}

// Qt pastes from a clipboard that holds nothing by reading the first of its
// formats, which there is not: a middle click with no selection anywhere on
// the desktop would end the program.
//
// Qt pastes plain text by building a document of its own from it first,
// which for a long text lays out all of it once more and holds another
// copy of it; the text goes in as it is instead, as one step of the undo
// history, as Qt's paste is.
void TMemo::insertFromMimeData(const QMimeData *source)
{
    if (!source || source->formats().isEmpty())
        return;
    if (inLongMode()) {
        m_long->insert(source);
        return;
    }
    // A text that may hold a long paragraph goes in by long mode, which
    // ends again at once if it holds none.
    if (source->hasText() && !isReadOnly() &&
        source->text().size() > MemoLayout::LongestParagraphLaidOut) {
        takeCaret();
        m_long->insert(source);
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void TMemo::inputMethodEvent(QInputMethodEvent *event)
{
    if (inLongMode())
        m_long->inputMethodEvent(event);
    else
        QPlainTextEdit::inputMethodEvent(event);
}

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (inLongMode())
        return m_long->inputMethodQuery(query);
    return QPlainTextEdit::inputMethodQuery(query);
}

QRect TMemo::characterRect(int offset) const
{
    return inLongMode() ? m_long->characterRect(offset) : QRect();
}

int TMemo::characterAt(const QPoint &point) const
{
    return m_long->positionAt(point);
}

// In long mode the menu's actions do the mode's work: Qt's own would work
// on the cursor of Qt's field, which is not kept up to date meanwhile.
void TMemo::contextMenuEvent(QContextMenuEvent *event)
{
    if (!inLongMode()) {
        QPlainTextEdit::contextMenuEvent(event);
        return;
    }
    QMenu *menu = createStandardContextMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_long->takeOverMenu(menu);
    menu->popup(event->globalPos());
}

void TMemo::dragMoveEvent(QDragMoveEvent *event)
{
    if (!inLongMode()) {
        QPlainTextEdit::dragMoveEvent(event);
        return;
    }
    if (!isReadOnly() && event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TMemo::dropEvent(QDropEvent *event)
{
    if (inLongMode())
        m_long->drop(event);
    else
        QPlainTextEdit::dropEvent(event);
}
