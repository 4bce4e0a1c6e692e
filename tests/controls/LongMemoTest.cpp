// Once the memo holds a long paragraph, it draws it and moves through it
// itself, from a line table instead of Qt's layout. Keys given to it and to
// Qt's own plain text field of the same text width must leave the same
// text, caret and wrapped lines, and what the memo draws after a run of
// edits must be what it draws once the text is laid out afresh.

#include "TMemo.h"

#include "MemoLayout.h"

#include "KeySequence.h"
#include "MemoReference.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

#include <random>
#include <vector>

namespace {

using namespace keys;

QString paragraph(int length)
{
    const QString words = QStringLiteral("Иванова Мария Сергеевна, группа ИВТ-21, English ");
    QString text;
    while (text.size() < length)
        text += words;
    text.truncate(length);
    return text;
}

// The same words in a random order, which never repeats itself.
QString shuffled(int length)
{
    const QStringList words =
        QStringLiteral("Иванова Мария Сергеевна, группа ИВТ-21, English").split(u' ');
    std::mt19937 random(7);
    QString text;
    while (text.size() < length)
        text += words[qsizetype(random() % std::uint32_t(words.size()))] + u' ';
    text.truncate(length);
    return text;
}

struct Case
{
    const char *name;
    QString text;
    int caret;
    Keys keys;
};

const QString Long = paragraph(20'000);
// Just short of the length from which the memo wraps a paragraph itself.
const QString Short = paragraph(8'190);
// Longer than the memo's line table wraps at once: it wraps such a
// paragraph from its start as far as asked, and finds the lines at its end
// on their own, from the repeat of its text or from the text alone.
const QString Huge = paragraph(1'100'000);
// Longer than the memo edits as Qt does, making its own steps of the undo
// history, which must come undone as Qt's do.
const QString Large = paragraph(70'000);
const QString HugeVaried = shuffled(1'100'000);
// From the end of such a paragraph up past the lines found there, then to
// its start and back, with an edit at either end.
const Keys FromTheEndUp = Keys{Up, Up, Home, End} + typed(QStringLiteral("x")) + times(130, Up) +
                          Keys{Down, TextStart, Down} + typed(QStringLiteral("y")) +
                          Keys{TextEnd, Backspace, Up};

const std::vector<Case> Cases{
    {"TypingAndErasingInTheMiddle", Long, 10'003,
     typed(QStringLiteral("новые слова ")) + times(5, Backspace) + times(3, Delete)},
    {"TypingAtTheEnd", Long, 20'000, typed(QStringLiteral(" конец")) + times(2, Backspace)},
    {"EnterSplitsTheParagraph", Long, 10'000,
     Keys{Enter} + typed(QStringLiteral("абв")) + Keys{Up}},
    {"UndoAndRedoAcrossEnter", Long, 15'000,
     typed(QStringLiteral("ab")) + Keys{Enter, Undo, Undo, Redo, Down}},
    {"AParagraphGrowsPastTheLength", Short, 8'190, typed(QStringLiteral("слово слово"))},
    {"PastingAWordMakesItLong", Short, 4'000,
     Keys{SelectWordLeft, Copy, End} + times(4, Paste) + Keys{Undo}},
    {"VisualLinesUpAndDown", Long, 12'345, Keys{Up, Up, Down} + typed(QStringLiteral("x"))},
    {"HomeAndEndOfWrappedLines", Long, 12'345,
     Keys{End, End, Home, Down, End, Right, Left, ShiftHome, ShiftEnd, Home}},
    {"PagesUpAndDown", Long, 9'000, Keys{PageDown, PageDown, PageUp, ShiftPageDown, PageUp, Down}},
    {"WordsAndCharactersAcrossAParagraphEnd", Long, 10'000,
     Keys{Enter, Left, Left, WordRight, WordRight, WordLeft, WordLeft, WordLeft, Right, Right}},
    {"SelectingAndErasingWords", Long, 5'000,
     Keys{SelectWordRight, SelectWordRight, ShiftRight, Left, WordDelete, WordBackspace, ShiftLeft,
          Delete, SelectWordLeft, Right, ShiftUp, ShiftDown, ShiftDown, Backspace}},
    {"CutAndPasteAcrossParagraphs", Long, 10'000,
     Keys{Enter, ShiftUp, ShiftUp, Cut, Down, Paste, Undo, Undo, Redo}},
    {"EnterAndJoiningAgain", Long, 10'000,
     Keys{Enter, Backspace, Enter, Left, Delete, Undo, Undo, Redo, Up, Down, Down}},
    {"TheFirstAndTheLastLine", Long, 30,
     Keys{Up, Up, ShiftUp, Down, TextEnd, Down, ShiftDown, Up, TextStart, Right}},
    {"ErasingBackToAShortParagraph", paragraph(8'200), 8'200,
     times(12, Backspace) + Keys{Up, End, Down, Undo}},
    {"ErasingBothWaysAfterTyping", Large, 35'005,
     typed(QStringLiteral("X")) + Keys{Backspace, Delete, Delete, Undo, Undo, Undo}},
    {"TypingOverASelectionThenErasing", Large, 35'000,
     times(5, ShiftRight) + typed(QStringLiteral("XY")) +
         Keys{Backspace, Backspace, Delete, Undo, Undo, Undo, Redo}},
    {"AHugeParagraphFromItsEnd", Huge, 1'100'000, FromTheEndUp},
    {"AHugeParagraphThatNeverRepeats", HugeVaried, 1'100'000, FromTheEndUp},
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

void placeCaret(QPlainTextEdit &field, int position)
{
    QTextCursor cursor = field.textCursor();
    cursor.setPosition(position);
    field.setTextCursor(cursor);
}

// The wrapped line the caret is on, as a stretch of the document.
std::pair<int, int> caretLine(const QPlainTextEdit &field)
{
    const QTextCursor cursor = field.textCursor();
    const QTextBlock block = cursor.block();
    // Qt lays a paragraph out when its place is first asked for.
    field.document()->documentLayout()->blockBoundingRect(block);
    const QTextLine line = block.layout()->lineForTextPosition(cursor.positionInBlock());
    if (!line.isValid())
        return {-1, -1};
    return {block.position() + line.textStart(), line.textLength()};
}

// What the field draws with the focus in it, its caret included.
QImage look(QWidget &field)
{
    field.setFocus(Qt::OtherFocusReason);
    return field.grab().toImage();
}

} // namespace

class LongMemoTest : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        window.resize(300, 160);
        memo.setParent(&window);
        qt.setParent(&window);
        memo.setGeometry(8, 8, 257, 25);
        // Qt's field wraps at the same width as the memo's text area.
        memoreference::likeTheMemosTextArea(qt);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The page keys go by as many lines as the field shows.
        qt.setGeometry(8, 72, memo.viewport()->width(), memo.viewport()->height());
        ASSERT_EQ(qt.viewport()->width(), memo.viewport()->width());
        memo.setPlainText(GetParam().text);
        qt.setPlainText(GetParam().text);
        placeCaret(memo, GetParam().caret);
        placeCaret(qt, GetParam().caret);
        QGuiApplication::clipboard()->clear();
    }

    void expectSameAsQt(const std::string &when)
    {
        SCOPED_TRACE(when);
        ASSERT_TRUE(memo.toPlainText() == qt.toPlainText());
        ASSERT_EQ(memo.textCursor().position(), qt.textCursor().position());
        ASSERT_EQ(memo.textCursor().anchor(), qt.textCursor().anchor());
        ASSERT_EQ(memoCaretLine(), caretLine(qt));
        ASSERT_EQ(memoCaretX(), qt.cursorRect().x());
    }

    // Laying the whole text out again from nothing must change nothing that
    // shows: what was kept from earlier layouts was not out of date.
    void expectDrawnAsAfresh()
    {
        const QImage before = look(memo);
        const auto line = memoCaretLine();
        memo.document()->markContentsDirty(0, memo.document()->characterCount());
        EXPECT_TRUE(look(memo) == before);
        EXPECT_EQ(memoCaretLine(), line);
    }

    // Qt's answers about the memo's caret read the layout of its paragraph,
    // which a paragraph the memo wraps itself does not have.
    std::pair<int, int> memoCaretLine()
    {
        return memo.inLongMode() ? TMemoProbe::caretLine(memo) : caretLine(memo);
    }
    int memoCaretX()
    {
        return memo.inLongMode() ? TMemoProbe::caretRect(memo).x() : memo.cursorRect().x();
    }

    QWidget window;
    TMemo memo;
    QPlainTextEdit qt;
};

TEST_P(LongMemoTest, EveryKeyLeavesWhatQtsFieldLeaves)
{
    int step = 0;
    for (const Key &key : GetParam().keys) {
        press(&memo, key);
        press(&qt, key);
        expectSameAsQt("after key " + std::to_string(++step));
    }
    expectDrawnAsAfresh();
}

// A paragraph the memo wraps only as far as asked is wrapped whole in the
// idle time, half-way through the keys: the keys after find the lines Qt
// finds, and the paragraph's line count, estimated until then, is Qt's.
TEST_P(LongMemoTest, TheIdleTimeWrapsTheRestAsQtDoes)
{
    const Keys &keys = GetParam().keys;
    const std::size_t half = keys.size() / 2;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i == half) {
            auto *layout = qobject_cast<MemoLayout *>(memo.document()->documentLayout());
            ASSERT_TRUE(layout);
            const auto wrapped = [&] {
                for (QTextBlock b = memo.document()->firstBlock(); b.isValid(); b = b.next()) {
                    const ParagraphLines *lines = layout->linesOf(b);
                    if (lines && !lines->isComplete())
                        return false;
                }
                return true;
            };
            QElapsedTimer waited;
            waited.start();
            while (!wrapped() && waited.elapsed() < 60'000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            ASSERT_TRUE(wrapped()) << "still wrapping after a minute";
            const QTextBlock block = memo.textCursor().block();
            const QTextBlock theirs = qt.document()->findBlock(qt.textCursor().position());
            qt.document()->documentLayout()->blockBoundingRect(theirs);
            if (memo.inLongMode() && MemoLayout::isLong(block)) {
                EXPECT_EQ(block.lineCount(), theirs.layout()->lineCount());
            }
        }
        press(&memo, keys[i]);
        press(&qt, keys[i]);
        expectSameAsQt("after key " + std::to_string(i + 1));
    }
}

// A change of font or width lays the paragraph out again: nothing kept from
// before may show.
TEST_P(LongMemoTest, AChangeOfFontOrWidthAfterTheKeysLaysOutAgain)
{
    for (const Key &key : GetParam().keys) {
        press(&memo, key);
        press(&qt, key);
    }
    QFont font = memo.font();
    font.setPointSize(font.pointSize() + 3);
    memo.setFont(font);
    qt.setFont(font);
    expectSameAsQt("after the change of font");
    expectDrawnAsAfresh();

    memo.resize(memo.width() - 40, memo.height());
    qt.resize(memo.viewport()->width(), qt.height());
    expectSameAsQt("after the change of width");
    expectDrawnAsAfresh();
}

// An input method's unfinished word is laid out inside the paragraph, then
// replaced by the finished one.
TEST_P(LongMemoTest, AnInputMethodsWordShowsAsInQtsField)
{
    for (const Key &key : GetParam().keys) {
        press(&memo, key);
        press(&qt, key);
    }
    for (QWidget *field : {static_cast<QWidget *>(&memo), static_cast<QWidget *>(&qt)}) {
        QInputMethodEvent composing(QStringLiteral("прив"), {});
        QApplication::sendEvent(field, &composing);
    }
    expectSameAsQt("while composing");
    expectDrawnAsAfresh();
    for (QWidget *field : {static_cast<QWidget *>(&memo), static_cast<QWidget *>(&qt)}) {
        QInputMethodEvent done;
        done.setCommitString(QStringLiteral("привет"));
        QApplication::sendEvent(field, &done);
    }
    expectSameAsQt("after the word is finished");
    expectDrawnAsAfresh();
}

// The mouse picks the same characters in the memo as in Qt's field, which
// shows the same line; a drag selects, and a double click selects a word.
TEST_P(LongMemoTest, TheMousePicksWhatItPicksInQtsField)
{
    for (const Key &key : GetParam().keys) {
        press(&memo, key);
        press(&qt, key);
    }
    // Each field is pointed at the middle of the line its caret is on,
    // wherever its scrolling has left that line.
    // Qt's field is resized first, which brings its range of scrolling up
    // to date: after some of the undos here it has not, and cannot scroll
    // to the caret.
    qt.resize(qt.width(), qt.height() + 1);
    qt.resize(qt.width(), qt.height() - 1);
    qt.centerCursor();
    const int memoY = memo.inLongMode() ? TMemoProbe::caretRect(memo).center().y()
                                        : memo.cursorRect().center().y();
    const int qtY = qt.cursorRect().center().y();
    ASSERT_TRUE(qt.viewport()->rect().contains(0, qtY));
    const auto both = [&](auto act) {
        act(memo.viewport(), memoY);
        act(qt.viewport(), qtY);
    };
    for (const int x : {0, 3, 57, 120, 200, memo.viewport()->width() - 1}) {
        both([&](QWidget *w, int y) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(x, y)); });
        expectSameAsQt("after a click at " + std::to_string(x));
    }
    both([&](QWidget *w, int y) {
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(30, y));
        QTest::mouseMove(w, QPoint(150, y));
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(150, y));
    });
    expectSameAsQt("after a drag");
    both([&](QWidget *w, int y) {
        QTest::mouseClick(w, Qt::LeftButton, Qt::ShiftModifier, QPoint(90, y));
    });
    expectSameAsQt("after a click with Shift");
    both([&](QWidget *w, int y) { QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(100, y)); });
    expectSameAsQt("after a double click");
    expectDrawnAsAfresh();
}

// Assistive technology reads the same text, caret and selection from the
// memo as from Qt's field, finds the characters of the caret's line where
// they are drawn, and edits undoably.
TEST_P(LongMemoTest, AssistiveTechnologyReadsAndEditsTheText)
{
    for (const Key &key : GetParam().keys) {
        press(&memo, key);
        press(&qt, key);
    }
    QAccessibleTextInterface *own = QAccessible::queryAccessibleInterface(&memo)->textInterface();
    QAccessibleTextInterface *theirs = QAccessible::queryAccessibleInterface(&qt)->textInterface();
    ASSERT_TRUE(own && theirs);
    EXPECT_EQ(own->characterCount(), theirs->characterCount());
    EXPECT_EQ(own->cursorPosition(), theirs->cursorPosition());
    EXPECT_EQ(own->selectionCount(), theirs->selectionCount());
    const int caret = own->cursorPosition();
    const int from = std::max(0, caret - 40);
    const int to = std::min(caret + 40, own->characterCount());
    EXPECT_TRUE(own->text(from, to) == theirs->text(from, to));
    // The character before the caret, on the caret's line as drawn.
    const int before = std::max(0, caretLine(qt).first);
    if (memo.inLongMode()) {
        const QRect box = own->characterRect(before);
        ASSERT_FALSE(box.isEmpty());
        EXPECT_EQ(own->offsetAtPoint(box.topLeft() + QPoint(1, box.height() / 2)), before);
    }
    QAccessibleEditableTextInterface *editable =
        QAccessible::queryAccessibleInterface(&memo)->editableTextInterface();
    ASSERT_TRUE(editable);
    const QString text = memo.toPlainText();
    editable->replaceText(from, caret, QStringLiteral("вставка"));
    EXPECT_TRUE(memo.toPlainText() ==
                text.left(from) + QStringLiteral("вставка") + text.mid(caret));
    memo.undo();
    EXPECT_TRUE(memo.toPlainText() == text);
}

namespace {

// The actions of a field's context menu, opened over its text area, in the
// order Qt's menu has them: undo, redo, cut, copy, paste, delete, select all.
QList<QAction *> menuActions(QWidget *textArea)
{
    QContextMenuEvent asked(QContextMenuEvent::Mouse, QPoint(2, 2),
                            textArea->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(textArea, &asked);
    QList<QAction *> actions;
    if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                actions << action;
        }
    }
    return actions;
}

void closeMenu()
{
    if (QWidget *menu = QApplication::activePopupWidget())
        menu->close();
}

} // namespace

// The context menu offers the same actions as Qt's, and each does to the
// text, the caret and the clipboard what it does in Qt's field.
TEST_P(LongMemoTest, TheMenuDoesWhatQtsMenuDoes)
{
    for (const Key &key : GetParam().keys) {
        press(&memo, key);
        press(&qt, key);
    }
    enum
    {
        Undo,
        Redo,
        Cut,
        Copy,
        Paste,
        Delete,
        SelectAll
    };
    const auto select = [](QPlainTextEdit &field, int from, int to) {
        QTextCursor cursor = field.textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        field.setTextCursor(cursor);
    };
    const int caret = qt.textCursor().position();
    const int from = std::max(0, caret - 30);
    const int to = std::min(caret + 10, qt.document()->characterCount() - 1);
    const std::vector<std::pair<int, const char *>> steps{
        {Copy, "copy"},     {Cut, "cut"},     {Paste, "paste"},
        {Undo, "undo"},     {Redo, "redo"},   {Undo, "undo"},
        {Delete, "delete"}, {Paste, "paste"}, {SelectAll, "select all"},
        {Copy, "copy all"}};
    select(memo, from, to);
    select(qt, from, to);
    for (const auto &[action, name] : steps) {
        if (action == Delete) {
            select(memo, from, to);
            select(qt, from, to);
        }
        std::vector<bool> enabled[2];
        QString copiedByTheMemo;
        QPlainTextEdit *fields[2] = {&memo, &qt};
        for (int i = 0; i < 2; ++i) {
            const QList<QAction *> actions = menuActions(fields[i]->viewport());
            ASSERT_EQ(actions.size(), 7) << name;
            for (QAction *a : actions)
                enabled[i].push_back(a->isEnabled());
            closeMenu();
        }
        for (int i = 0; i < 2; ++i) {
            const QList<QAction *> actions = menuActions(fields[i]->viewport());
            if (actions[action]->isEnabled())
                actions[action]->trigger();
            closeMenu();
            if (i == 0)
                copiedByTheMemo = QGuiApplication::clipboard()->text();
        }
        EXPECT_EQ(enabled[0], enabled[1]) << name;
        // Qt's field copied the same, or both pasted what the memo left.
        EXPECT_TRUE(copiedByTheMemo == QGuiApplication::clipboard()->text()) << name;
        expectSameAsQt(name);
    }
}

namespace {

// A drag and drop given straight to a field's text area, as Qt's drag
// would give it, without a drag going on at the desktop.
struct TextArea : QPlainTextEdit
{
    static bool take(QPlainTextEdit *field, QEvent *event)
    {
        return (field->*(&TextArea::viewportEvent))(event);
    }
};

} // namespace

// Text dropped on the field goes in where it falls, as in Qt's field, and
// Undo takes it out again.
TEST_P(LongMemoTest, ADropPutsTheTextWhereItFalls)
{
    for (const Key &key : GetParam().keys) {
        press(&memo, key);
        press(&qt, key);
    }
    QMimeData dropped;
    dropped.setText(QStringLiteral("брошено сюда"));
    const QPoint at(memo.viewport()->width() / 3, memo.viewport()->height() / 2);
    for (QPlainTextEdit *field : {static_cast<QPlainTextEdit *>(&memo), &qt}) {
        QDragEnterEvent entered(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        TextArea::take(field, &entered);
        QDragMoveEvent moved(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        TextArea::take(field, &moved);
        ASSERT_TRUE(moved.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        TextArea::take(field, &drop);
        ASSERT_TRUE(drop.isAccepted());
    }
    expectSameAsQt("dropped");
    press(&memo, Undo);
    press(&qt, Undo);
    expectSameAsQt("undone");
}

// Tab still takes the focus on to the next field rather than into the text.
TEST_P(LongMemoTest, TabLeavesTheField)
{
    for (const Key &key : GetParam().keys)
        press(&memo, key);
    const QString text = memo.toPlainText();
    memo.setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), &memo);
    QTest::keyClick(&memo, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), &memo);
    EXPECT_TRUE(memo.toPlainText() == text);
}

INSTANTIATE_TEST_SUITE_P(Memo, LongMemoTest, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.name); });
