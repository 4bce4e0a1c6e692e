// What one key costs in a text field that already holds a long text: the
// key event, the change of text and the repaint that follows, measured
// in-process on the offscreen platform. Each field is tried at several
// lengths, so that how the cost grows with the text shows beside the cost
// itself; Qt's own fields are measured the same way for comparison.

#include "TApplication.h"
#include "TEdit.h"
#include "TMemo.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <benchmark/benchmark.h>

#include <limits>
#include <memory>
#include <utility>

namespace {

// How the text is broken into paragraphs: not at all, which is what a
// pasted text without line breaks becomes, in lines of their own, or in
// paragraphs of a few thousand characters, just short of the length from
// which the memo wraps a paragraph itself.
enum Shape
{
    OneParagraph,
    Lines,
    Paragraphs,
    // One paragraph of Latin words alone: one run of one script, whose cuts
    // every 4,096 characters all move with a change.
    OneLatinParagraph
};
constexpr qsizetype ParagraphLength = 8'000;

// Words of the kind the fields hold.
QString longText(qsizetype length, Shape shape = OneParagraph)
{
    const QString words = shape == Lines
                              ? QStringLiteral("Иванова Мария Сергеевна, группа ИВТ-21\n")
                          : shape == OneLatinParagraph
                              ? QStringLiteral("alpha beta gamma delta epsilon zeta eta ")
                              : QStringLiteral("Иванова Мария Сергеевна, группа ИВТ-21, English ");
    QString text;
    text.reserve(length);
    while (text.size() < length)
        text += words;
    text.truncate(length);
    if (shape == Paragraphs) {
        for (qsizetype end = ParagraphLength; end < length; end += ParagraphLength + 1)
            text[end] = u'\n';
    }
    return text;
}

void setText(QWidget *field, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->setText(text);
    else
        static_cast<QPlainTextEdit *>(field)->setPlainText(text);
}

// Where the caret stands while typing: at the end, in the middle, or some
// lines after the start.
enum Place
{
    AtEnd,
    InMiddle,
    NearStart
};

void placeCaret(QWidget *field, Place place, qsizetype length)
{
    const int position = place == AtEnd      ? int(length)
                         : place == InMiddle ? int(length / 2)
                                             : int(std::min<qsizetype>(length, 8'000));
    if (auto *edit = qobject_cast<QLineEdit *>(field)) {
        edit->setCursorPosition(position);
    } else {
        auto *memo = static_cast<QPlainTextEdit *>(field);
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(position);
        memo->setTextCursor(cursor);
    }
}

// A field of the size the program's windows give it, alone in a shown
// window, holding the text with the caret placed and the focus in it.
template <class Field> std::unique_ptr<QWidget> makeWindow(QWidget *&field, int height)
{
    auto window = std::make_unique<QWidget>();
    window->resize(300, 60);
    field = new Field(window.get());
    // Qt's own single-line field keeps no more than 32767 characters unless told.
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->setMaxLength(std::numeric_limits<int>::max());
    field->setGeometry(8, 8, 257, height);
    window->show();
    window->activateWindow();
    field->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    return window;
}

// One key an iteration and the repaint it causes: a letter, then a
// Backspace that takes it away again, so that the length stays the same.
// Typing, or moving the caret: a key and the one that takes it back, in turn.
using KeyPair = std::pair<Qt::Key, Qt::Key>;
const KeyPair Typing{Qt::Key_A, Qt::Key_Backspace};

template <class Field>
void typing(benchmark::State &state, int height, Place place, Shape shape = OneParagraph,
            KeyPair keys = Typing, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *field = nullptr;
    const auto window = makeWindow<Field>(field, height);
    const qsizetype length = state.range(0);
    setText(field, longText(length, shape));
    placeCaret(field, place, length);
    field->repaint();
    bool first = true;
    for (auto _ : state) {
        QTest::keyClick(field, first ? keys.first : keys.second, modifiers);
        field->repaint();
        first = !first;
    }
}

void EditAtEnd(benchmark::State &state)
{
    typing<TEdit>(state, 21, AtEnd);
}
void EditInMiddle(benchmark::State &state)
{
    typing<TEdit>(state, 21, InMiddle);
}
// Word by word to the right and back, selecting.
void EditSelectsWordsInMiddle(benchmark::State &state)
{
    typing<TEdit>(state, 21, InMiddle, OneParagraph, {Qt::Key_Right, Qt::Key_Left},
                  Qt::ControlModifier | Qt::ShiftModifier);
}
void MemoAtEnd(benchmark::State &state)
{
    typing<TMemo>(state, 25, AtEnd);
}
void MemoInMiddle(benchmark::State &state)
{
    typing<TMemo>(state, 25, InMiddle);
}
// In a paragraph the memo wraps itself: down a line and back up, a word to
// the right and back, and a paragraph split by Enter and joined again.
// A paragraph longer than the line table wraps at once, which wraps it in
// idle time and finds lines far on by themselves.
void MemoNearTheStartOfAHugeParagraph(benchmark::State &state)
{
    typing<TMemo>(state, 25, NearStart);
}
void MemoNearTheStartOfALatinParagraph(benchmark::State &state)
{
    typing<TMemo>(state, 25, NearStart, OneLatinParagraph);
}
void MemoByLinesInMiddle(benchmark::State &state)
{
    typing<TMemo>(state, 25, InMiddle, OneParagraph, {Qt::Key_Down, Qt::Key_Up});
}
void MemoByWordsInMiddle(benchmark::State &state)
{
    typing<TMemo>(state, 25, InMiddle, OneParagraph, {Qt::Key_Right, Qt::Key_Left},
                  Qt::ControlModifier);
}
void MemoSplitsInMiddle(benchmark::State &state)
{
    typing<TMemo>(state, 25, InMiddle, OneParagraph, {Qt::Key_Return, Qt::Key_Backspace});
}
void MemoOfLinesAtEnd(benchmark::State &state)
{
    typing<TMemo>(state, 25, AtEnd, Lines);
}
void MemoOfParagraphsInMiddle(benchmark::State &state)
{
    typing<TMemo>(state, 25, InMiddle, Paragraphs);
}
void QtLineEditAtEnd(benchmark::State &state)
{
    typing<QLineEdit>(state, 21, AtEnd);
}
void QtPlainTextEditAtEnd(benchmark::State &state)
{
    typing<QPlainTextEdit>(state, 25, AtEnd);
}

constexpr int Shortest = 1'000;
constexpr int Longest = 1'000'000;

BENCHMARK(EditAtEnd)->RangeMultiplier(10)->Range(Shortest, Longest)->Unit(benchmark::kMillisecond);
BENCHMARK(EditInMiddle)
    ->RangeMultiplier(10)
    ->Range(Shortest, Longest)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(EditSelectsWordsInMiddle)->Arg(Longest)->Unit(benchmark::kMillisecond);
BENCHMARK(MemoAtEnd)->RangeMultiplier(10)->Range(Shortest, Longest)->Unit(benchmark::kMillisecond);
BENCHMARK(MemoInMiddle)->Arg(Longest)->Unit(benchmark::kMillisecond);
BENCHMARK(MemoNearTheStartOfAHugeParagraph)->Arg(2'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(MemoNearTheStartOfALatinParagraph)
    ->Arg(1'000'000)
    ->Arg(2'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(MemoByLinesInMiddle)->Arg(Longest)->Unit(benchmark::kMillisecond);
BENCHMARK(MemoByWordsInMiddle)->Arg(Longest)->Unit(benchmark::kMillisecond);
BENCHMARK(MemoSplitsInMiddle)->Arg(Longest)->Unit(benchmark::kMillisecond);
BENCHMARK(MemoOfLinesAtEnd)->Arg(Longest)->Unit(benchmark::kMillisecond);
BENCHMARK(MemoOfParagraphsInMiddle)->Arg(Longest)->Unit(benchmark::kMillisecond);
BENCHMARK(QtLineEditAtEnd)->Arg(Longest)->Unit(benchmark::kMillisecond);
BENCHMARK(QtPlainTextEditAtEnd)->Arg(Longest)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
