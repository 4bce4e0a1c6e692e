// Up and Down in a single-line field move the caret as Left and Right do,
// and with Shift extend the selection, as in the classic edit control;
// both while Qt's field edits the text and while the field edits a long
// text itself.

#include "TEdit.h"

#include "KeySequence.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <limits>

namespace {

using namespace keys;

QString longText()
{
    QString text;
    while (text.size() < 9000)
        text += QStringLiteral("Иванова Мария, English ");
    return text;
}

struct Case
{
    const char *name;
    QString text;
    // The selection before the keys, from its anchor to the caret.
    int anchor;
    int cursor;
    Keys keys;
    // The caret and the selection after them; a caret of -1 where Left and
    // Right themselves follow the platform's keyboard scheme (dropping a
    // selection at its end, or moving from the caret).
    int expectedCursor;
    int expectedSelectionStart;
    int expectedSelectionLength;
};

const QString Short = QStringLiteral("Иванов Пётр");
const QString Long = longText();

const Case Cases[] = {
    {"UpMovesLeft", Short, 5, 5, Keys{Up, Up}, 3, -1, 0},
    {"DownMovesRight", Short, 5, 5, Keys{Down, Down, Down}, 8, -1, 0},
    {"UpStopsAtTheStart", Short, 1, 1, Keys{Up, Up}, 0, -1, 0},
    {"DownStopsAtTheEnd", Short, 10, 10, Keys{Down, Down}, 11, -1, 0},
    {"ShiftUpSelectsLeft", Short, 5, 5, Keys{ShiftUp, ShiftUp}, 3, 3, 2},
    {"ShiftDownSelectsRight", Short, 5, 5, Keys{ShiftDown, ShiftDown, ShiftDown}, 8, 5, 3},
    {"ShiftDownThenShiftUpShrinksTheSelection", Short, 2, 2, Keys{ShiftDown, ShiftDown, ShiftUp}, 3,
     2, 1},
    {"UpWithASelectionIsLeft", Short, 2, 7, Keys{Up}, -1, -1, 0},
    {"DownWithASelectionIsRight", Short, 7, 2, Keys{Down}, -1, -1, 0},
    {"InALongText", Long, 5000, 5000, Keys{Up, Up, Down, ShiftDown, ShiftDown}, 5001, 4999, 2},
    {"ShiftUpInALongText", Long, 5000, 5000, Keys{ShiftUp, ShiftUp, ShiftUp}, 4997, 4997, 3},
    {"UpWithASelectionInALongText", Long, 4000, 4010, Keys{Up}, -1, -1, 0},
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

} // namespace

class LineFieldKeysTest : public ::testing::TestWithParam<Case>
{};

TEST_P(LineFieldKeysTest, UpAndDownAreLeftAndRight)
{
    const Case &c = GetParam();
    TEdit edit;
    TEdit sideways;
    for (TEdit *field : {&edit, &sideways}) {
        field->resize(257, 21);
        field->setText(c.text);
        field->setSelection(c.anchor, c.cursor - c.anchor);
        ASSERT_EQ(field->inLongMode(), c.text.size() > 8192);
    }
    for (const Key &key : c.keys) {
        press(&edit, key);
        Key asLeftOrRight = key;
        asLeftOrRight.key = key.key == Qt::Key_Up ? Qt::Key_Left : Qt::Key_Right;
        press(&sideways, asLeftOrRight);
    }
    EXPECT_TRUE(edit.text() == c.text);
    EXPECT_EQ(edit.cursorPosition(), sideways.cursorPosition());
    EXPECT_EQ(edit.selectionStart(), sideways.selectionStart());
    EXPECT_EQ(edit.selectedText(), sideways.selectedText());
    if (c.expectedCursor >= 0) {
        EXPECT_EQ(edit.cursorPosition(), c.expectedCursor);
        EXPECT_EQ(edit.selectionStart(), c.expectedSelectionStart);
        EXPECT_EQ(edit.selectedText().size(), c.expectedSelectionLength);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LineFieldKeysTest, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A key moved so is taken, as Left and Right are, and goes no further.
TEST(LineFieldArrowsTest, UpAndDownAreTakenByTheField)
{
    TEdit edit;
    edit.setText(Short);
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&edit, &event);
        EXPECT_TRUE(event.isAccepted()) << key;
    }
}

// The field's menu on a long text does the field's own editing: its undo
// takes back the last typing, where Qt's, which sees no text it shows,
// would clear the field.
TEST(LineFieldMenuTest, TheMenuOfALongTextUndoesTheTyping)
{
    TEdit edit;
    edit.resize(257, 21);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    edit.setText(Long);
    ASSERT_TRUE(edit.inLongMode());
    press(&edit, End);
    press(&edit, Key{Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ж")});
    ASSERT_TRUE(edit.text() == Long + QStringLiteral("ж"));
    QContextMenuEvent asked(QContextMenuEvent::Mouse, QPoint(5, 5), edit.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&edit, &asked);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // Qt's menu starts with undo.
    QAction *undo = menu->actions().value(0);
    ASSERT_NE(undo, nullptr);
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();
    menu->close();
    EXPECT_EQ(edit.text().size(), Long.size());
    EXPECT_TRUE(edit.text() == Long);
}

// A caret moved away and back between two keys, by the mouse or the
// program, ends the run of typing there as in Qt's field: undo takes back
// only what was typed after it.
TEST(LineFieldUndoTest, ACaretMovedAwayAndBackEndsTheRun)
{
    QLineEdit qt;
    TEdit edit;
    qt.setMaxLength(std::numeric_limits<int>::max());
    for (QLineEdit *field : {static_cast<QLineEdit *>(&qt), static_cast<QLineEdit *>(&edit)}) {
        field->setText(Long);
        for (const Key &key : typed(QStringLiteral("ab")))
            press(field, key);
        field->setCursorPosition(10);
        field->setCursorPosition(int(field->text().size()));
        for (const Key &key : typed(QStringLiteral("c")) + Keys{Undo})
            press(field, key);
    }
    ASSERT_TRUE(edit.inLongMode());
    EXPECT_TRUE(qt.text() == Long + QStringLiteral("ab"));
    EXPECT_EQ(edit.text().size(), qt.text().size());
    EXPECT_TRUE(edit.text() == qt.text());
    EXPECT_EQ(edit.cursorPosition(), qt.cursorPosition());
}
