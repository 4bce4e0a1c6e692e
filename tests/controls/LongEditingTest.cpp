// A field holding a long text edits it itself; every key must leave the
// same text, caret and selection as Qt's own field given the same keys,
// undo and redo included.

#include "TEdit.h"

#include "KeySequence.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <limits>
#include <vector>

namespace {

using namespace keys;

struct Case
{
    const char *name;
    // Where the caret starts, counted from the end of the text when negative.
    int caret;
    Keys keys;
};

// Around the middle of the text stand characters that are more than one
// code unit: a letter with a combining accent and a pair of surrogates.
QString longText()
{
    const QString words = QStringLiteral("Иванова Мария Сергеевна, группа ИВТ-21, English ");
    QString text;
    while (text.size() < 4600)
        text += words;
    text += QStringLiteral("e\u0301t\U0001F600u, (x) ");
    while (text.size() < 9200)
        text += words;
    return text;
}

const int Marks = 4600;

const Case Cases[] = {
    {"TypingIsUndoneAndRedoneAsOneRun", -1,
     typed(QStringLiteral("абв d")) + Keys{Undo, Redo, Undo}},
    {"BackspacesAndDeletesAreRunsOfTheirOwn", Marks + 6,
     times(3, Backspace) + times(2, Delete) + Keys{Undo, Undo, Redo, Undo, Undo, Undo}},
    {"AMoveEndsARun", Marks + 20,
     typed(QStringLiteral("ab")) + Keys{Left} + typed(QStringLiteral("cd")) +
         Keys{Undo, Undo, Redo, Redo, Redo}},
    // Selecting all ends the run although the caret is back at the end.
    {"SelectingAllEndsARun", -1,
     typed(QStringLiteral("ab")) + Keys{SelectAll, End} + typed(QStringLiteral("cd")) +
         Keys{Undo, Redo, Undo, Undo}},
    {"TypedTextReplacesTheSelectionAndUndoBringsItBack", Marks + 12,
     times(3, ShiftLeft) + typed(QStringLiteral("xy")) + Keys{Undo, Redo, Undo, Undo}},
    {"BackspaceTakesTheSelectionThenGoesOn", Marks + 12,
     times(4, ShiftRight) + times(2, Backspace) + typed(QStringLiteral("q")) +
         Keys{Undo, Undo, Redo, Redo}},
    {"CharactersOfMoreThanOneCodeUnit", Marks + 5,
     Keys{Left, Left, Left, Left, Right, ShiftRight, ShiftRight, Left, Delete, Backspace, Right,
          Backspace, Backspace, Undo, Redo}},
    {"WordsAreSkippedAndSelectedAsQtDoes", Marks - 3,
     Keys{WordRight, WordRight, WordRight, WordRight, SelectWordLeft, SelectWordLeft,
          SelectWordRight, WordLeft, WordLeft}},
    {"WholeWordsAreDeleted", Marks + 14,
     Keys{WordBackspace, WordBackspace, WordDelete, WordDelete, Undo, Undo, Redo}},
    {"AWordDeletedAtTheStartTakesTheNextCharacter", 0, Keys{WordBackspace, Backspace, Undo}},
    {"NothingPastTheEnds", -1, Keys{Delete, WordDelete, Right, End, Home, Left, Backspace}},
    {"CopyAndPasteElsewhere", Marks,
     Keys{SelectWordLeft, SelectWordLeft, Copy, End, Paste, Paste, Undo, Home, Paste, Undo, Redo}},
    {"CutAndPasteBack", Marks,
     Keys{SelectWordRight, SelectWordRight, Cut, WordRight, Paste, Undo, Undo, Redo}},
    {"TheWholeTextSelectedAndReplaced", 10,
     Keys{SelectAll} + typed(QStringLiteral("новое")) + Keys{Undo, Redo, ShiftHome, Cut, Paste}},
    {"SelectionToTheEndsFromTheMiddle", Marks,
     Keys{ShiftEnd, Left, ShiftHome, Right, ShiftEnd, Backspace, Undo}},
    {"UndoPastTheStartOfTheHistoryChangesNothing", Marks,
     typed(QStringLiteral("z")) + Keys{Undo, Undo, Undo, Redo, Redo}},
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

std::string describe(const QLineEdit &field)
{
    return "caret " + std::to_string(field.cursorPosition()) + ", selection " +
           std::to_string(field.selectionStart()) + "+" +
           std::to_string(field.selectedText().size()) + ", length " +
           std::to_string(field.text().size());
}

} // namespace

class LongEditingTest : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        window.resize(300, 80);
        qt.setParent(&window);
        edit.setParent(&window);
        qt.setMaxLength(std::numeric_limits<int>::max());
        qt.setGeometry(8, 8, 257, 21);
        edit.setGeometry(8, 40, 257, 21);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QString text = longText();
        qt.setText(text);
        edit.setText(text);
        ASSERT_TRUE(edit.inLongMode());
        const int caret =
            GetParam().caret < 0 ? int(text.size()) + 1 + GetParam().caret : GetParam().caret;
        qt.setCursorPosition(caret);
        edit.setCursorPosition(caret);
        QGuiApplication::clipboard()->clear();
    }

    QWidget window;
    QLineEdit qt;
    TEdit edit;
};

TEST_P(LongEditingTest, EveryKeyLeavesWhatQtsFieldLeaves)
{
    int step = 0;
    for (const Key &key : GetParam().keys) {
        ++step;
        press(&qt, key);
        press(&edit, key);
        SCOPED_TRACE("after key " + std::to_string(step) + ": Qt's field has " + describe(qt) +
                     ", the field " + describe(edit));
        ASSERT_EQ(edit.text().size(), qt.text().size());
        ASSERT_TRUE(edit.text() == qt.text());
        ASSERT_EQ(edit.cursorPosition(), qt.cursorPosition());
        ASSERT_EQ(edit.selectionStart(), qt.selectionStart());
        ASSERT_EQ(edit.selectedText(), qt.selectedText());
    }
    EXPECT_TRUE(edit.inLongMode());
}

INSTANTIATE_TEST_SUITE_P(Keys, LongEditingTest, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The field edits by itself only while its text is long: from a paste that
// makes it long, which stays undoable as in Qt's field, until the program
// sets a short text.
TEST(LongEditingModeTest, APasteMakesTheTextLongAndUndoMakesItShortAgain)
{
    QLineEdit qt;
    TEdit edit;
    qt.setMaxLength(std::numeric_limits<int>::max());
    for (QLineEdit *field : {static_cast<QLineEdit *>(&qt), static_cast<QLineEdit *>(&edit)}) {
        field->setText(QStringLiteral("Иванов Пётр"));
        field->setSelection(7, 4);
    }
    QGuiApplication::clipboard()->setText(longText());
    int step = 0;
    for (const Key &key :
         {Paste, Key{Qt::Key_unknown, Qt::NoModifier, QStringLiteral("!")}, Undo, Undo, Redo}) {
        press(&qt, key);
        press(&edit, key);
        SCOPED_TRACE("after key " + std::to_string(++step) + ": Qt's field has " + describe(qt) +
                     ", the field " + describe(edit));
        ASSERT_TRUE(edit.inLongMode());
        ASSERT_TRUE(edit.text() == qt.text())
            << "lengths " << edit.text().size() << " and " << qt.text().size();
        // Redoing an insertion at the end leaves Qt's caret one past the
        // end (see LineEditor::redo); the field keeps it at the end.
        ASSERT_EQ(edit.cursorPosition(), std::min(qt.cursorPosition(), int(qt.text().size())));
        ASSERT_EQ(edit.selectedText(), qt.selectedText());
    }
    edit.setText(QStringLiteral("коротко"));
    EXPECT_FALSE(edit.inLongMode());
    EXPECT_EQ(edit.echoMode(), QLineEdit::Normal);
    press(&edit, End);
    press(&edit, Key{Qt::Key_unknown, Qt::NoModifier, QStringLiteral("й")});
    EXPECT_EQ(edit.text(), QStringLiteral("короткой"));
}

// Line and paragraph ends pasted into a long text are kept, and shown as
// spaces, as Qt's field shows them: the field draws the same as with spaces
// in their places.
TEST(LongEditingModeTest, LineEndsAreShownAsSpaces)
{
    QWidget window;
    window.resize(300, 80);
    TEdit withEnds(&window);
    TEdit withSpaces(&window);
    withEnds.setGeometry(8, 8, 257, 21);
    withSpaces.setGeometry(8, 40, 257, 21);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString head = QStringLiteral("one\ntwo\r\nthree") + QChar(QChar::ParagraphSeparator) +
                         QStringLiteral("four") + QChar(QChar::LineSeparator) +
                         QStringLiteral("five\x01six ");
    QString spaced = head;
    for (QChar &c : spaced) {
        if (c.unicode() < 0x20 || c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u' ';
    }
    const QString rest = longText();
    const auto shown = [](TEdit &field, const QString &text) {
        QGuiApplication::clipboard()->setText(text);
        field.setFocus(Qt::OtherFocusReason);
        press(&field, Paste);
        field.setCursorPosition(0);
        return field.grab().toImage();
    };
    const QImage ends = shown(withEnds, head + rest);
    ASSERT_TRUE(withEnds.inLongMode());
    EXPECT_TRUE(withEnds.text() == head + rest);
    EXPECT_TRUE(ends == shown(withSpaces, spaced + rest));
}

// Assistive technology sees the long text as text, not as a hidden
// password, and its edits are undone like typed ones; a short text is
// described by Qt again.
TEST(LongEditingModeTest, AssistiveTechnologySeesAndEditsTheLongText)
{
    QWidget window;
    TEdit edit(&window);
    edit.setAccessibleName(QStringLiteral("Форма обучения"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString text = longText();
    edit.setText(text);
    ASSERT_TRUE(edit.inLongMode());
    QAccessibleInterface *described = QAccessible::queryAccessibleInterface(&edit);
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(described->role(), QAccessible::EditableText);
    EXPECT_EQ(described->text(QAccessible::Name), QStringLiteral("Форма обучения"));
    EXPECT_TRUE(described->text(QAccessible::Value) == text);
    EXPECT_FALSE(described->state().passwordEdit);
    EXPECT_TRUE(described->state().editable);

    QAccessibleTextInterface *reading = described->textInterface();
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->characterCount(), text.size());
    EXPECT_EQ(reading->text(Marks, Marks + 3), text.mid(Marks, 3));
    reading->setSelection(0, 10, 14);
    EXPECT_EQ(edit.selectedText(), text.mid(10, 4));
    EXPECT_EQ(reading->cursorPosition(), 14);
    int start = -1;
    int end = -1;
    reading->selection(0, &start, &end);
    EXPECT_EQ(start, 10);
    EXPECT_EQ(end, 14);
    // The caret is in view, so is the character before it.
    EXPECT_FALSE(reading->characterRect(13).isEmpty());
    EXPECT_EQ(reading->offsetAtPoint(reading->characterRect(13).center()), 13);

    QAccessibleEditableTextInterface *editing = described->editableTextInterface();
    ASSERT_NE(editing, nullptr);
    editing->replaceText(0, 7, QStringLiteral("Петрова"));
    EXPECT_TRUE(edit.text() == QStringLiteral("Петрова") + text.mid(7));
    editing->deleteText(0, 8);
    EXPECT_TRUE(edit.text() == text.mid(8));
    press(&edit, Undo);
    press(&edit, Undo);
    EXPECT_TRUE(edit.text() == text);

    edit.setText(QStringLiteral("очная"));
    described = QAccessible::queryAccessibleInterface(&edit);
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(described->text(QAccessible::Value), QStringLiteral("очная"));
    EXPECT_EQ(described->textInterface()->characterCount(), 5);
}

// Text committed by an input method replaces the selection, or the stretch
// the method names next to the caret, as in Qt's field.
TEST(LongEditingModeTest, InputMethodsCommitAsInQtsField)
{
    QLineEdit qt;
    TEdit edit;
    qt.setMaxLength(std::numeric_limits<int>::max());
    const QString text = longText();
    for (QLineEdit *field : {static_cast<QLineEdit *>(&qt), static_cast<QLineEdit *>(&edit)}) {
        field->setText(text);
        field->setSelection(Marks, 3);
    }
    struct Commit
    {
        QString text;
        int replacementStart;
        int replacementLength;
    };
    const Commit commits[] = {{QStringLiteral("ё"), 0, 0},
                              {QStringLiteral("щ"), -2, 2},
                              {QStringLiteral("ab"), 0, 0},
                              {QString(), -1, 1}};
    int step = 0;
    for (const Commit &commit : commits) {
        for (QLineEdit *field : {static_cast<QLineEdit *>(&qt), static_cast<QLineEdit *>(&edit)}) {
            QInputMethodEvent event;
            event.setCommitString(commit.text, commit.replacementStart, commit.replacementLength);
            QCoreApplication::sendEvent(field, &event);
        }
        SCOPED_TRACE("after commit " + std::to_string(++step) + ": Qt's field has " + describe(qt) +
                     ", the field " + describe(edit));
        ASSERT_TRUE(edit.text() == qt.text());
        ASSERT_EQ(edit.cursorPosition(), qt.cursorPosition());
    }
    press(&qt, Undo);
    press(&edit, Undo);
    EXPECT_TRUE(edit.text() == qt.text());
    EXPECT_EQ(edit.cursorPosition(), qt.cursorPosition());
}
