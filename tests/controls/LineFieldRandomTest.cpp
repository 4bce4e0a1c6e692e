// Thousands of random keys and mouse events, from fixed seeds, given to the
// single-line field and to Qt's own field of the same size holding the same
// text, short texts and texts long enough for the field to edit them
// itself. After every event both hold the same text, caret and selection;
// Up and Down, which the classic field takes as Left and Right and Qt's
// ignores, go to Qt's field as Left and Right. And what the field draws is
// what Qt's field draws, or, while it draws a long text itself, what a
// field built afresh with the same text, selection and scroll draws.
//
// A failure prints the seed and the events up to it; TEDIT_RANDOM_SEED=N
// replays one seed for every run.

#include "TEdit.h"
#include "TEditProbe.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Run
{
    const char *name;
    // The length of the text the fields start with.
    int length;
    int steps;
    // Whether the clipboards may hold enough to make a short text long.
    bool growsLong;
};

const Run Runs[] = {
    {"Empty", 0, 3000, false},    {"Short", 40, 3000, false},
    {"Longer", 300, 3000, false}, {"ShortGrowingLong", 40, 2000, true},
    {"Long", 9000, 1500, true},   {"LongAgain", 8300, 1500, true},
};

const QString Words = QStringLiteral("Иванова Мария Сергеевна, группа ИВТ-21, English (x) ");

QString textOf(int length)
{
    QString text;
    while (text.size() < length)
        text += Words;
    text.truncate(length);
    return text;
}

unsigned seedFor(const Run &run)
{
    if (const QByteArray given = qgetenv("TEDIT_RANDOM_SEED"); !given.isEmpty())
        return given.toUInt();
    return unsigned(std::hash<std::string>{}(run.name) % 100000);
}

struct KeyStroke
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char *name;
};

const KeyStroke KeyStrokes[] = {
    {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},
    {Qt::Key_Delete, Qt::NoModifier, "Delete"},
    {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
    {Qt::Key_Return, Qt::NoModifier, "Return"},
    {Qt::Key_Enter, Qt::KeypadModifier, "keypad Enter"},
    {Qt::Key_Up, Qt::NoModifier, "Up"},
    {Qt::Key_Down, Qt::NoModifier, "Down"},
    {Qt::Key_Up, Qt::ShiftModifier, "Shift+Up"},
    {Qt::Key_Down, Qt::ShiftModifier, "Shift+Down"},
    {Qt::Key_Left, Qt::NoModifier, "Left"},
    {Qt::Key_Right, Qt::NoModifier, "Right"},
    {Qt::Key_Left, Qt::ShiftModifier, "Shift+Left"},
    {Qt::Key_Right, Qt::ShiftModifier, "Shift+Right"},
    {Qt::Key_Home, Qt::NoModifier, "Home"},
    {Qt::Key_End, Qt::NoModifier, "End"},
    {Qt::Key_Home, Qt::ShiftModifier, "Shift+Home"},
    {Qt::Key_End, Qt::ShiftModifier, "Shift+End"},
    {Qt::Key_Home, Qt::ControlModifier, "Ctrl+Home"},
    {Qt::Key_End, Qt::ControlModifier, "Ctrl+End"},
    {Qt::Key_PageUp, Qt::NoModifier, "PageUp"},
    {Qt::Key_PageDown, Qt::NoModifier, "PageDown"},
    {Qt::Key_PageDown, Qt::ShiftModifier, "Shift+PageDown"},
    {Qt::Key_Left, Qt::ControlModifier, "Ctrl+Left"},
    {Qt::Key_Right, Qt::ControlModifier, "Ctrl+Right"},
    {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+Left"},
    {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+Right"},
    {Qt::Key_Backspace, Qt::ControlModifier, "Ctrl+Backspace"},
    {Qt::Key_Delete, Qt::ControlModifier, "Ctrl+Delete"},
    {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
    {Qt::Key_Y, Qt::ControlModifier, "Ctrl+Y"},
    {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+Z"},
    {Qt::Key_C, Qt::ControlModifier, "Ctrl+C"},
    {Qt::Key_X, Qt::ControlModifier, "Ctrl+X"},
    {Qt::Key_V, Qt::ControlModifier, "Ctrl+V"},
    {Qt::Key_Insert, Qt::ShiftModifier, "Shift+Insert"},
    {Qt::Key_Insert, Qt::ControlModifier, "Ctrl+Insert"},
    {Qt::Key_Delete, Qt::ShiftModifier, "Shift+Delete"},
};

const QString Letters = QStringLiteral("abcxyz абвгдеёжэюя,.-()1");

std::string describe(const QLineEdit &field)
{
    return "caret " + std::to_string(field.cursorPosition()) + ", selection " +
           std::to_string(field.selectionStart()) + "+" +
           std::to_string(field.selectedText().size()) + ", length " +
           std::to_string(field.text().size());
}

// The part of a field inside its border, where the text is drawn.
QImage inside(QWidget &field)
{
    return field.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(field.contentsRect());
}

void PrintTo(const Run &run, std::ostream *out)
{
    *out << run.name;
}

} // namespace

class LineFieldRandomTest : public ::testing::TestWithParam<Run>
{
protected:
    void SetUp() override
    {
        for (QLineEdit *field : fields()) {
            field->resize(257, 21);
            field->setMaxLength(std::numeric_limits<int>::max());
            // Neither takes the focus, so that neither loses its selection
            // to the other; keys are sent to each directly.
            field->setFocusPolicy(Qt::NoFocus);
        }
        // The same text area: the field has Qt's frame, as Qt's field does.
        qt.show();
        edit.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&qt));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
        const QString text = textOf(GetParam().length);
        for (QLineEdit *field : fields())
            field->setText(text);
        ASSERT_EQ(edit.inLongMode(), text.size() > 8192);
        QGuiApplication::clipboard()->clear();
        if (QGuiApplication::clipboard()->supportsSelection())
            QGuiApplication::clipboard()->clear(QClipboard::Selection);
    }

    std::vector<QLineEdit *> fields() { return {&qt, &edit}; }

    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); }

    // Sends one random event to both fields; returns its name.
    std::string step()
    {
        const int kind = below(100);
        if (kind < 40) {
            const KeyStroke &stroke = KeyStrokes[below(int(std::size(KeyStrokes)))];
            Qt::Key forQt = stroke.key;
            if (forQt == Qt::Key_Up)
                forQt = Qt::Key_Left;
            else if (forQt == Qt::Key_Down)
                forQt = Qt::Key_Right;
            QTest::keyClick(&qt, forQt, stroke.modifiers);
            QTest::keyClick(&edit, stroke.key, stroke.modifiers);
            return stroke.name;
        }
        if (kind < 65) {
            const QString letter = Letters.mid(below(int(Letters.size())), 1);
            for (QLineEdit *field : fields())
                QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, letter, Qt::NoModifier);
            return "type '" + letter.toStdString() + "'";
        }
        if (kind < 70) {
            // What the clipboards hold: a word, nothing, or enough to make
            // a short text long.
            const int what = below(GetParam().growsLong ? 4 : 3);
            const QString text = what == 0   ? QString()
                                 : what == 3 ? textOf(9000)
                                             : Words.mid(below(20), below(15));
            const QClipboard::Mode mode =
                below(2) == 0 || !QGuiApplication::clipboard()->supportsSelection()
                    ? QClipboard::Clipboard
                    : QClipboard::Selection;
            QGuiApplication::clipboard()->setText(text, mode);
            return std::string(mode == QClipboard::Clipboard ? "clipboard" : "selection") +
                   " holds " + std::to_string(text.size()) + " characters";
        }
        const QPoint at(pointerX(), below(edit.height()));
        const std::string where = " at " + std::to_string(at.x()) + "," + std::to_string(at.y());
        const int mouse = below(30);
        if (mouse < 8) {
            const Qt::KeyboardModifiers modifiers =
                below(4) == 0 ? Qt::ShiftModifier : Qt::NoModifier;
            for (QLineEdit *field : fields())
                QTest::mousePress(field, Qt::LeftButton, modifiers, at);
            pressed = true;
            return std::string(modifiers ? "Shift+" : "") + "press" + where;
        }
        if (mouse < 16 && pressed) {
            for (QLineEdit *field : fields()) {
                QMouseEvent move(QEvent::MouseMove, at, field->mapToGlobal(at), Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(field, &move);
            }
            return "drag to" + where;
        }
        if (mouse < 22 && pressed) {
            for (QLineEdit *field : fields())
                QTest::mouseRelease(field, Qt::LeftButton, Qt::NoModifier, at);
            pressed = false;
            return "release" + where;
        }
        if (mouse < 26) {
            for (QLineEdit *field : fields())
                QTest::mouseDClick(field, Qt::LeftButton, Qt::NoModifier, at);
            pressed = false;
            return "double click" + where;
        }
        for (QLineEdit *field : fields())
            QTest::mouseClick(field, Qt::MiddleButton, Qt::NoModifier, at);
        pressed = false;
        return "middle click" + where;
    }

    // Where the pointer goes: anywhere while Qt's field draws the text.
    // While the field draws a long text itself, its scroll is kept in whole
    // pixels from the first character laid out, where Qt's is in whole
    // pixels of the whole line, so the two may stand a pixel apart; the
    // pointer then goes near the left edge of a character in view, past
    // the end of the text, or outside the text area.
    int pointerX()
    {
        if (!edit.inLongMode() || below(8) == 0)
            return below(edit.width());
        const int length = int(edit.text().size());
        const QRect last = edit.characterRect(length - 1);
        if (!last.isEmpty() && below(10) == 0)
            return std::min(edit.width() - 1, last.right() + 2 + below(4));
        for (int offset = std::min(length - 1, probe.firstVisibleCharacter() + below(60));
             offset >= 0; --offset) {
            const QRect box = edit.characterRect(offset);
            if (!box.isEmpty())
                return box.left() + std::max(1, box.width() / 4);
        }
        return below(edit.width());
    }

    // What the field draws, against Qt's drawing while Qt draws its text,
    // and against a fresh field otherwise.
    bool drawsAsIt(std::string *why)
    {
        // Both are drawn after every event, as on screen, where a field
        // scrolls to its caret as it is drawn.
        const QImage drawn = inside(edit);
        const QImage drawnByQt = inside(qt);
        if (!edit.inLongMode()) {
            if (drawn == drawnByQt)
                return true;
            *why = "the field draws otherwise than Qt's field";
            return false;
        }
        // A text edited short again stays with the field that drew it long,
        // where a field built afresh with it would leave it to Qt, which
        // scrolls by its own rules; only the text, caret and selection are
        // compared then.
        if (edit.text().size() <= 8192)
            return true;
        TEdit fresh;
        fresh.setFocusPolicy(Qt::NoFocus);
        fresh.resize(edit.size());
        fresh.setText(edit.text());
        if (edit.hasSelectedText()) {
            const int anchor = edit.cursorPosition() == edit.selectionStart()
                                   ? edit.selectionEnd()
                                   : edit.selectionStart();
            fresh.setSelection(anchor, edit.cursorPosition() - anchor);
        } else {
            fresh.setCursorPosition(edit.cursorPosition());
        }
        TEditProbe(fresh).showFrom(probe.firstVisibleCharacter(), probe.scrolledPixels());
        fresh.show();
        if (!QTest::qWaitForWindowExposed(&fresh)) {
            *why = "no fresh field on screen";
            return false;
        }
        if (drawn == inside(fresh))
            return true;
        *why = "the field draws otherwise than a fresh field, first character " +
               std::to_string(probe.firstVisibleCharacter()) + ", scroll " +
               std::to_string(probe.scrolledPixels()) + "; the fresh one drew from " +
               std::to_string(TEditProbe(fresh).firstVisibleCharacter()) + ", scroll " +
               std::to_string(TEditProbe(fresh).scrolledPixels());
        return false;
    }

    std::mt19937 random;
    bool pressed = false;
    QLineEdit qt;
    TEdit edit;
    TEditProbe probe{edit};
};

TEST_P(LineFieldRandomTest, EveryEventLeavesWhatQtsFieldLeaves)
{
    const unsigned seed = seedFor(GetParam());
    random.seed(seed);
    std::vector<std::string> events;
    std::string before;
    const auto replay = [&] {
        std::ostringstream out;
        out << "seed " << seed << " (TEDIT_RANDOM_SEED=" << seed << "), " << GetParam().length
            << " characters to start; events:";
        for (std::size_t i = 0; i < events.size(); ++i)
            out << "\n  " << i + 1 << ". " << events[i];
        out << "\nbefore the last event both had " << before << "\nQt's field has " << describe(qt)
            << ", the field " << describe(edit);
        return out.str();
    };
    for (int i = 0; i < GetParam().steps; ++i) {
        before = describe(edit);
        if (edit.text().size() < 80)
            before += " '" + edit.text().toStdString() + "'";
        events.push_back(step());
        ASSERT_EQ(edit.text().size(), qt.text().size()) << replay();
        ASSERT_TRUE(edit.text() == qt.text()) << replay();
        ASSERT_EQ(edit.cursorPosition(), qt.cursorPosition()) << replay();
        ASSERT_EQ(edit.selectionStart(), qt.selectionStart()) << replay();
        ASSERT_EQ(edit.selectedText().size(), qt.selectedText().size()) << replay();
        std::string why;
        ASSERT_TRUE(drawsAsIt(&why)) << why << "\n" << replay();
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, LineFieldRandomTest, ::testing::ValuesIn(Runs),
                         [](const auto &info) { return std::string(info.param.name); });
