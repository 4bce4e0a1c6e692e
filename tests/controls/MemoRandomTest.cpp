// Thousands of random keys, clicks, drags and pastes, from fixed seeds,
// given to the memo and to Qt's own plain text field holding the same text
// at the same size. After every event both hold the same text, caret and
// selection, the memo shows the caret's line, and what it draws is what a
// memo given the same text, caret and scrolling afresh draws.
//
// A failure names its seed and the events that led to it; the same run
// comes back with MEMO_RANDOM_SEED=<seed> (and MEMO_RANDOM_STEPS=<n>).

#include "TMemo.h"

#include "KeySequence.h"
#include "MemoReference.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QTextBlock>

#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace keys;

struct NamedKey
{
    Key key;
    const char *name;
};

// Every key the memo takes, and a few it leaves to the window.
const std::vector<NamedKey> NamedKeys{
    {Enter, "Enter"},
    {Backspace, "Backspace"},
    {Delete, "Delete"},
    {WordBackspace, "Ctrl+Backspace"},
    {WordDelete, "Ctrl+Delete"},
    {Left, "Left"},
    {Right, "Right"},
    {Up, "Up"},
    {Down, "Down"},
    {ShiftLeft, "Shift+Left"},
    {ShiftRight, "Shift+Right"},
    {ShiftUp, "Shift+Up"},
    {ShiftDown, "Shift+Down"},
    {WordLeft, "Ctrl+Left"},
    {WordRight, "Ctrl+Right"},
    {SelectWordLeft, "Ctrl+Shift+Left"},
    {SelectWordRight, "Ctrl+Shift+Right"},
    {Home, "Home"},
    {End, "End"},
    {ShiftHome, "Shift+Home"},
    {ShiftEnd, "Shift+End"},
    {TextStart, "Ctrl+Home"},
    {TextEnd, "Ctrl+End"},
    {PageUp, "PageUp"},
    {PageDown, "PageDown"},
    {ShiftPageDown, "Shift+PageDown"},
    {{Qt::Key_PageUp, Qt::ShiftModifier}, "Shift+PageUp"},
    {SelectAll, "Ctrl+A"},
    {Undo, "Ctrl+Z"},
    {Redo, "Ctrl+Y"},
    {Copy, "Ctrl+C"},
    {Cut, "Ctrl+X"},
    {Paste, "Ctrl+V"},
    {{Qt::Key_Escape}, "Escape"},
};

const QString Letters = QStringLiteral("abcxyz абвгдеёжэюя.,-");

QString words(std::mt19937 &random, int length)
{
    static const QStringList Words{
        QStringLiteral("Иванова"), QStringLiteral("Мария"),    QStringLiteral("группа"),
        QStringLiteral("ИВТ-21,"), QStringLiteral("English"),  QStringLiteral("очная"),
        QStringLiteral("a"),       QStringLiteral("немецкий"), QStringLiteral("\n")};
    QString text;
    while (text.size() < length) {
        text += Words[int(random() % Words.size())];
        text += QLatin1Char(' ');
    }
    text.truncate(length);
    return text;
}

// A field that lets the test hand it what a paste from a clipboard brings.
class Memo : public TMemo
{
public:
    using TMemo::contentOffset;
    using TMemo::firstVisibleBlock;
    using TMemo::insertFromMimeData;
};

struct RandomRun
{
    const char *name;
    unsigned seed;
    int steps;
    // The text the fields start with.
    QString (*text)(std::mt19937 &);
    // The memo's height: one line as in the program's window, or several.
    int height;
};

QString emptyText(std::mt19937 &)
{
    return {};
}
QString shortText(std::mt19937 &random)
{
    return words(random, int(random() % 300));
}
// Past the length from which the memo wraps a paragraph itself, in two
// paragraphs with a short one between them.
QString longText(std::mt19937 &random)
{
    QString text = words(random, 9'000);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text + QStringLiteral("\nкороткий\n") + text.left(8'500);
}

// Past the length up to which the memo edits a paragraph the way Qt's
// field does, so that it makes its own steps of the undo history.
QString hugeText(std::mt19937 &random)
{
    QString text = words(random, 70'000);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text + QStringLiteral("\nкороткий");
}

void PrintTo(const RandomRun &run, std::ostream *out)
{
    *out << run.name;
}

unsigned seedFor(const RandomRun &run)
{
    const QByteArray given = qgetenv("MEMO_RANDOM_SEED");
    return given.isEmpty() ? run.seed : given.toUInt();
}

int stepsFor(const RandomRun &run)
{
    const QByteArray given = qgetenv("MEMO_RANDOM_STEPS");
    return given.isEmpty() ? run.steps : given.toInt();
}

} // namespace

class MemoRandomTest : public ::testing::TestWithParam<RandomRun>
{
protected:
    void SetUp() override
    {
        // A blinking caret would make two pictures of one field differ.
        QApplication::setCursorFlashTime(0);
        window.resize(300, 400);
        for (QPlainTextEdit *field :
             {static_cast<QPlainTextEdit *>(&memo), &qt, static_cast<QPlainTextEdit *>(&fresh)})
            field->setParent(&window);
        memo.setGeometry(8, 8, 257, GetParam().height);
        fresh.setGeometry(8, 120, 257, GetParam().height);
        // Qt's field wraps at the same width as the memo's text area.
        memoreference::likeTheMemosTextArea(qt);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        qt.setGeometry(8, 240, memo.viewport()->width(), memo.viewport()->height());
        QGuiApplication::clipboard()->clear();
    }

    void TearDown() override { QApplication::setCursorFlashTime(1000); }

    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); }

    // Sends one random event to both fields and says what it was.
    std::string step()
    {
        memo.setFocus(Qt::OtherFocusReason);
        // Qt's field scrolls a paragraph higher than itself its own way, and
        // what the mouse and the page keys find depends on what is in view:
        // on a long paragraph they are left to the long memo's own tests,
        // which point at chosen places.
        const bool inView = !memo.inLongMode();
        const int kind = below(inView ? 20 : 17);
        if (kind < 7) {
            const QString letter = Letters.mid(below(int(Letters.size())), 1);
            both([&](QWidget *w) { press(w, Key{Qt::Key_unknown, {}, letter}); });
            return "type '" + letter.toStdString() + "'";
        }
        if (kind < 15) {
            const NamedKey &key = NamedKeys[std::size_t(below(int(NamedKeys.size())))];
            if (!inView && QByteArray(key.name).contains("Page"))
                return step();
            both([&](QWidget *w) { press(w, key.key); });
            return key.name;
        }
        if (kind == 15) {
            const int length = below(4) == 0 ? 0 : below(40);
            const QString text = words(random, length);
            if (text.isEmpty())
                QGuiApplication::clipboard()->clear();
            else
                QGuiApplication::clipboard()->setText(text);
            return "clipboard holds " + std::to_string(text.size()) + " characters";
        }
        if (kind == 16) {
            // What a middle click brings from a selection that nobody holds.
            QMimeData nothing;
            memo.insertFromMimeData(&nothing);
            return "paste of no data";
        }
        const auto randomPoint = [&] {
            return QPoint(below(memo.viewport()->width()), below(memo.viewport()->height()));
        };
        const QPoint at = randomPoint();
        // The memo's text area has a pixel row below its lines that belongs
        // to none of them; Qt's field counts it to the hidden line below.
        const auto forQt = [&](QWidget *viewport, QPoint point) {
            if (viewport == qt.viewport() && point.y() == viewport->height() - 1)
                point.ry() -= 1;
            return point;
        };
        const std::string where = " at " + std::to_string(at.x()) + "," + std::to_string(at.y());
        // The memo drags no selected text away: a press inside the
        // selection starts a new one, as Qt's field does elsewhere.
        const auto noTextDrag = [&](QPoint point) {
            QTextCursor cursor = qt.textCursor();
            const int place = qt.cursorForPosition(point).position();
            if (cursor.hasSelection() && place >= cursor.selectionStart() &&
                place <= cursor.selectionEnd()) {
                cursor.clearSelection();
                qt.setTextCursor(cursor);
            }
        };
        // Whether the event starts with a press of the left button alone.
        const auto viewports = [&](auto act, bool plainLeftPress = true) {
            act(memo.viewport());
            if (plainLeftPress)
                noTextDrag(forQt(qt.viewport(), at));
            act(qt.viewport());
            showQtsCaret();
        };
        switch (below(5)) {
        case 0:
            viewports([&](QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, forQt(w, at)); });
            return "click" + where;
        case 1:
            viewports(
                [&](QWidget *w) {
                    QTest::mouseClick(w, Qt::LeftButton, Qt::ShiftModifier, forQt(w, at));
                },
                false);
            return "Shift+click" + where;
        case 2: {
            const QPoint to = randomPoint();
            viewports([&](QWidget *w) {
                QTest::mousePress(w, Qt::LeftButton, {}, forQt(w, at));
                QTest::mouseMove(w, forQt(w, to));
                QTest::mouseRelease(w, Qt::LeftButton, {}, forQt(w, to));
            });
            return "drag" + where + " to " + std::to_string(to.x()) + "," + std::to_string(to.y());
        }
        case 3:
            viewports([&](QWidget *w) { QTest::mouseDClick(w, Qt::LeftButton, {}, forQt(w, at)); });
            return "double click" + where;
        default:
            viewports([&](QWidget *w) { QTest::mouseClick(w, Qt::MiddleButton, {}, forQt(w, at)); },
                      false);
            return "middle click" + where;
        }
    }

    template <typename Act> void both(Act act)
    {
        act(&memo);
        act(&qt);
        showQtsCaret();
    }

    // The memo brings the caret's line into view after a click or Select
    // All, where Qt's field leaves it where it was.
    void showQtsCaret()
    {
        if (!memo.inLongMode())
            qt.ensureCursorVisible();
    }

    void expectSameAsQt()
    {
        ASSERT_TRUE(memo.toPlainText() == qt.toPlainText())
            << memo.toPlainText().size() << " characters against " << qt.toPlainText().size();
        ASSERT_EQ(memo.textCursor().position(), qt.textCursor().position());
        ASSERT_EQ(memo.textCursor().anchor(), qt.textCursor().anchor());
    }

    QRect caretRect()
    {
        return memo.inLongMode() ? TMemoProbe::caretRect(memo) : memo.cursorRect();
    }

    // What a memo draws with the focus in it, its caret included.
    static QImage look(QPlainTextEdit &field)
    {
        field.setFocus(Qt::OtherFocusReason);
        return field.grab().toImage();
    }

    // The caret's line is in view, and the memo draws what one given the
    // same text, caret and lines in view draws.
    void expectDrawnAsAfresh()
    {
        const QRect caret = caretRect();
        ASSERT_TRUE(caret.top() >= 0 && caret.bottom() < memo.viewport()->height())
            << "the caret's line at " << caret.top() << " to " << caret.bottom();
        const QImage drawn = look(memo);
        fresh.setPlainText(memo.toPlainText());
        fresh.setTextCursor(copyOf(memo.textCursor(), fresh));
        ASSERT_EQ(fresh.inLongMode(), memo.inLongMode());
        if (!memo.inLongMode()) {
            // Qt's field counts its scrolling in lines as far as it has laid
            // its paragraphs out, which depends on the way it came; the
            // same lines are looked for instead. A line inside a wrapped
            // paragraph may stand a pixel higher or lower at the top, by
            // its leading, depending on how it was scrolled there.
            QScrollBar *bar = fresh.verticalScrollBar();
            const auto sameLines = [&] {
                return fresh.firstVisibleBlock().blockNumber() ==
                           memo.firstVisibleBlock().blockNumber() &&
                       std::abs(fresh.contentOffset().y() - memo.contentOffset().y()) <= 1;
            };
            for (int value = 0; value <= bar->maximum() && !sameLines(); ++value)
                bar->setValue(value);
            ASSERT_TRUE(sameLines())
                << "the memo shows paragraph " << memo.firstVisibleBlock().blockNumber() << " from "
                << memo.contentOffset().y();
            if (fresh.contentOffset() != memo.contentOffset())
                return;
        }
        ASSERT_TRUE(look(fresh) == drawn);
    }

    static QTextCursor copyOf(const QTextCursor &cursor, QPlainTextEdit &into)
    {
        QTextCursor copy = into.textCursor();
        copy.setPosition(cursor.anchor());
        copy.setPosition(cursor.position(), QTextCursor::KeepAnchor);
        return copy;
    }

    std::mt19937 random;
    QWidget window;
    Memo memo;
    QPlainTextEdit qt;
    Memo fresh;
};

TEST_P(MemoRandomTest, EveryEventLeavesWhatQtsFieldLeavesAndDrawsAsAfresh)
{
    const RandomRun &run = GetParam();
    const unsigned seed = seedFor(run);
    random.seed(seed);
    const QString text = run.text(random);
    memo.setPlainText(text);
    qt.setPlainText(text);
    // The pictures of long texts cost the most; they are compared less often.
    const int drawEvery = memo.inLongMode() ? 10 : 1;
    std::deque<std::string> recent;
    const int steps = stepsFor(run);
    for (int i = 1; i <= steps; ++i) {
        const std::string event = step();
        recent.push_back(event + ": caret " + std::to_string(memo.textCursor().position()) +
                         " and " + std::to_string(qt.textCursor().position()) + ", anchor " +
                         std::to_string(memo.textCursor().anchor()) + " and " +
                         std::to_string(qt.textCursor().anchor()));
        if (recent.size() > 12)
            recent.pop_front();
        std::ostringstream trace;
        trace << "seed " << seed << ", event " << i << " of " << steps << "; the last events:";
        for (const std::string &event : recent)
            trace << "\n  " << event;
        SCOPED_TRACE(trace.str());
        expectSameAsQt();
        if (i % drawEvery == 0 || i == steps)
            expectDrawnAsAfresh();
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Memo, MemoRandomTest,
                         ::testing::Values(RandomRun{"EmptyOneLine", 1, 1500, emptyText, 25},
                                           RandomRun{"ShortOneLine", 2, 1500, shortText, 25},
                                           RandomRun{"ShortOneLineAgain", 3, 1500, shortText, 25},
                                           RandomRun{"ShortThreeLines", 4, 1500, shortText, 60},
                                           RandomRun{"LongOneLine", 5, 300, longText, 25},
                                           RandomRun{"HugeOneLine", 6, 300, hugeText, 25}),
                         [](const auto &info) { return std::string(info.param.name); });

// What a person met: two lines typed into the window's one-line memo, then
// all of it selected and replaced by one word. The memo went on showing
// nothing at all, not even its caret, while it held the word.
TEST(MemoTextCutShortTest, TheWordTypedOverEverythingIsDrawn)
{
    QWidget window;
    TMemo memo(&window);
    memo.setGeometry(8, 8, 257, 25);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    memo.setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(&memo, QStringLiteral("one"));
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClicks(&memo, QStringLiteral("two"));
    QTest::keyClick(&memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&memo, QStringLiteral("three"));
    ASSERT_TRUE(memo.toPlainText() == QStringLiteral("three"));
    const QImage drawn = memo.viewport()->grab().toImage();
    int ink = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            ink += qGray(drawn.pixel(x, y)) < 100;
    EXPECT_GT(ink, 20);
}

// A word double-clicked and then dragged a little, as a quick hand does:
// the classic field has no dragging of text, and the press starts a new
// selection instead of carrying the word off.
TEST(MemoDragTest, ADragFromInsideTheSelectionSelectsAndMovesNothing)
{
    QWidget window;
    TMemo memo(&window);
    memo.setGeometry(8, 8, 257, 25);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString text = QStringLiteral("альфа бета гамма");
    memo.setPlainText(text);
    QWidget *area = memo.viewport();
    const QPoint word(memo.cursorRect(memo.document()->find(QStringLiteral("льф"))).center());
    QTest::mouseDClick(area, Qt::LeftButton, {}, word);
    ASSERT_EQ(memo.textCursor().selectedText(), QStringLiteral("альфа"));
    // Not so soon that the press would be a third click.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
    QTest::mousePress(area, Qt::LeftButton, {}, word);
    QTest::mouseMove(area, word + QPoint(60, 2));
    QTest::mouseRelease(area, Qt::LeftButton, {}, word + QPoint(60, 2));
    EXPECT_TRUE(memo.toPlainText() == text) << memo.toPlainText().toStdString();
    EXPECT_EQ(memo.textCursor().anchor(), memo.cursorForPosition(word).position());
    EXPECT_EQ(memo.textCursor().position(),
              memo.cursorForPosition(word + QPoint(60, 2)).position());
}
