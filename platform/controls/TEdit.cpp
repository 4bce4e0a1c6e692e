/*
 * Sends each event either to QLineEdit or, while m_longMode is set, to that object; QLineEdit
 * keeps the text, caret and selection in both modes. Text set by the program reaches
 * textChangedOutside, which compares its length with the limit and enters, resets or leaves long
 * mode. Pastes are measured by takesOverFor before Qt sees them, so the mode may begin while the
 * text is still short. Handlers therefore test m_longMode afresh after a call that can change the
 * text.
 */
#include "TEdit.h"

#include "EditLongMode.h"
#include "LongText.h"
#include "TEditAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QStyleHints>

#include <limits>

namespace {

constexpr int LongestTextQtDraws = platform::longtext::LongestQtLaysOut;

} // namespace

TEdit::TEdit(QWidget *parent) : QLineEdit(parent)
{
    // QLineEdit's default limit of 32767 characters would cut longer text off.
    setMaxLength(std::numeric_limits<int>::max());
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QLineEdit::textChanged, this, &TEdit::textChangedOutside);
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] {
        if (m_longMode)
            m_longMode->endRun();
    });
    // The factory list belongs to the whole process, so the static makes the first field install
    // it and later ones skip it.
    static const bool describedOnce = [] {
        QAccessible::installFactory(&TEditAccessible::create);
        return true;
    }();
    Q_UNUSED(describedOnce);
}

TEdit::~TEdit() = default;

void TEdit::renewAccessibility()
{
    // Qt caches the description of a widget; dropping it makes the next query ask the factories
    // again, by then with m_longMode already changed.
    if (QAccessibleInterface *described = QAccessible::queryAccessibleInterface(this))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(described));
}

void TEdit::textChangedOutside(const QString &text)
{
    // Long mode's own edits raise textChanged too. Leaving them alone keeps the mode on even when
    // such an edit shortens the text to the limit or below.
    if (m_longMode && m_longMode->isApplying())
        return;
    if (m_longMode && text.size() <= LongestTextQtDraws)
        leaveLongMode();
    else if (m_longMode)
        m_longMode->reset(text);
    else if (text.size() > LongestTextQtDraws && echoMode() == Normal)
        enterLongMode(text);
}

void TEdit::enterLongMode(const QString &text)
{
    m_longMode = std::make_unique<EditLongMode>(*this, text);
    m_longMode->begin();
    renewAccessibility();
}

void TEdit::leaveLongMode()
{
    // Moved out first, so that the field already counts as Qt's while end() runs; the object
    // itself lives until this function returns.
    const std::unique_ptr<EditLongMode> left = std::move(m_longMode);
    left->end();
    renewAccessibility();
}

// Qt's field would lay out the whole text it is given, and record each
// character for undo: for tens of millions of characters that is seconds
// and gigabytes. A change that makes the text long is therefore made by the
// field itself from the start.
bool TEdit::takesOverFor(qsizetype kept, const QString &incoming)
{
    // A text exactly at the limit L stays with Qt: 10 characters kept and L - 10 incoming give
    // false, one more gives true. After true the text is still the old one, and the caller must
    // make the change through m_longMode.
    if (m_longMode || isReadOnly() || echoMode() != Normal ||
        kept + incoming.size() <= LongestTextQtDraws)
        return false;
    enterLongMode(text());
    return true;
}

void TEdit::selectWholeText()
{
    selectAll();
    // Ended outright, since selecting all with the caret already at the end need not move it, and
    // then no cursorPositionChanged would end the run.
    if (m_longMode && !text().isEmpty())
        m_longMode->endRun();
}

void TEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
    case Qt::MouseFocusReason:
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break;
    default:
        selectWholeText();
        break;
    }
}

// The classic single-line field takes Up and Down, with or without Shift,
// as Left and Right; Qt's would ignore them.
bool TEdit::sidewaysKey(QKeyEvent *event)
{
    // Arrows on the keypad carry KeypadModifier, so it is masked out like Shift; Ctrl+Up still
    // gives false.
    const Qt::KeyboardModifiers arrowModifiers =
        event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if ((event->key() != Qt::Key_Up && event->key() != Qt::Key_Down) || arrowModifiers != 0)
        return false;
    QKeyEvent sideways(event->type(), event->key() == Qt::Key_Up ? Qt::Key_Left : Qt::Key_Right,
                       event->modifiers(), event->nativeScanCode(), event->nativeVirtualKey(),
                       event->nativeModifiers(), event->text(), event->isAutoRepeat(),
                       event->count());
    // This calls back into sidewaysKey, which returns false for Left and Right, so it goes one
    // level deep.
    keyPressEvent(&sideways);
    event->setAccepted(sideways.isAccepted());
    return true;
}

void TEdit::keyPressEvent(QKeyEvent *event)
{
    if (sidewaysKey(event))
        return;
    if (!m_longMode && event == QKeySequence::Paste) {
        const QString pasted = QGuiApplication::clipboard()->text();
        // A paste replaces the selection, so with 4 of 10 characters selected only 6 count as
        // kept.
        if (takesOverFor(text().size() - selectedText().size(), pasted)) {
            m_longMode->paste(pasted);
            event->accept();
            return;
        }
    }
    if (m_longMode) {
        event->setAccepted(m_longMode->keyPress(event));
        return;
    }
    // Taken before Qt handles the key, because a typed character can push the text over the limit.
    // textChanged then starts long mode inside the call below, and carryOver receives the state
    // from before the key.
    const QString before = text();
    const int anchor = EditLongMode::anchorOf(*this);
    const int cursor = cursorPosition();
    QLineEdit::keyPressEvent(event);
    if (m_longMode)
        m_longMode->carryOver(before, anchor, cursor);
}

void TEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (m_longMode)
        m_longMode->inputMethodEvent(event);
    else
        QLineEdit::inputMethodEvent(event);
}

QVariant TEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (m_longMode) {
        if (QVariant answer = m_longMode->inputMethodQuery(query); answer.isValid())
            return answer;
    }
    return QLineEdit::inputMethodQuery(query);
}

void TEdit::paintEvent(QPaintEvent *event)
{
    if (m_longMode)
        m_longMode->paint();
    else
        QLineEdit::paintEvent(event);
}

bool TEdit::completesTripleClick(const QMouseEvent *event) const
{
    const QPoint point = event->position().toPoint();
    // The mode may have ended since the double click, so either the present mode or the one noted
    // then will do. The distance adds both axes: 3 across and 4 down make 7.
    return event->button() != Qt::RightButton && m_tripleClick.isActive() &&
           (m_longMode || m_doubleClickedInLongMode) &&
           (point - m_tripleClickAt).manhattanLength() < QApplication::startDragDistance();
}

// Any press soon after a double click, near it, selects everything; Qt's
// field sees to that after a double click it had itself.
void TEdit::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton)
        m_pressedAt = event->position().toPoint();
    if (completesTripleClick(event)) {
        selectWholeText();
        event->accept();
        return;
    }
    const bool pointing = event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton;
    if (!m_longMode || !pointing) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    m_longMode->mousePress(event->position().toPoint(), event->modifiers());
    event->accept();
}

void TEdit::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_longMode) {
        QLineEdit::mouseMoveEvent(event);
        return;
    }
    m_longMode->mouseMove(event, m_pressedAt);
    event->accept();
}

// A middle click that pastes enough to make the text long is the field's
// own from the start.
void TEdit::mouseReleaseEvent(QMouseEvent *event)
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const bool pastes =
        event->button() == Qt::MiddleButton && clipboard->supportsSelection() && !isReadOnly();
    // takesOverFor starts long mode as it answers, so past this block m_longMode is set whichever
    // way it was reached.
    if (!m_longMode &&
        (!pastes || !takesOverFor(text().size(), clipboard->text(QClipboard::Selection)))) {
        QLineEdit::mouseReleaseEvent(event);
        return;
    }
    m_longMode->mouseRelease(event, pastes);
    event->accept();
}

void TEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Noted in both modes, before the event is handed on, so a triple click is still recognised if
    // the mode changes between the presses.
    if (event->button() == Qt::LeftButton) {
        m_tripleClick.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
        m_tripleClickAt = event->position().toPoint();
        m_doubleClickedInLongMode = inLongMode();
    }
    if (!m_longMode || event->button() != Qt::LeftButton) {
        QLineEdit::mouseDoubleClickEvent(event);
        return;
    }
    m_longMode->mouseDoubleClick(event->position().toPoint());
    event->accept();
}

void TEdit::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_tripleClick.timerId())
        m_tripleClick.stop();
    else
        QLineEdit::timerEvent(event);
}

void TEdit::replaceRange(int start, int end, const QString &text)
{
    if (m_longMode)
        m_longMode->replaceRange(start, end, text);
}

QRect TEdit::characterRect(int offset) const
{
    // Outside long mode there is no answer here: an empty rectangle, and -1 from characterAt.
    return m_longMode ? m_longMode->characterRect(offset) : QRect();
}

int TEdit::characterAt(const QPoint &point) const
{
    return m_longMode ? m_longMode->positionAt(point) : -1;
}
