// The line table of a long paragraph must break its lines where Qt's layout
// of the whole paragraph breaks them: after wrapping the paragraph afresh,
// and after each edit of a table of them, for paragraphs of several kinds of
// text, in two fonts and two widths. A line laid out alone must place its
// caret positions where Qt's whole layout places them.

#include "ParagraphLines.h"
#include "TMemo.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <ostream>
#include <random>
#include <vector>

namespace {

struct Edit
{
    // Where, as a share of the paragraph's length, so that one table
    // serves paragraphs of every length.
    double at;
    int removed;
    QString inserted;
    // Moved back to the start of the line it falls on.
    bool atLineStart = false;
};

struct Case
{
    const char *name;
    QString words;
    int length;
    int pixelSize; // 0 for the memo's own font
    int width;
};

QString repeated(const QString &words, int length)
{
    QString text;
    while (text.size() < length)
        text += words;
    text.truncate(length);
    return text;
}

const std::vector<Edit> Edits{
    {0.5, 0, QStringLiteral("x")},
    {0.5, 0, QStringLiteral("ж")},
    {0.5, 1, QString()},
    {0.3, 0, QStringLiteral(" ")},
    {0.3, 1, QString()},
    {0.7, 3, QStringLiteral("слово и word")},
    {0.2, 2000, QString()},
    {0.6, 0, repeated(QStringLiteral("вставка paste "), 5000)},
    {0.45, 0, QStringLiteral("\t")},
    {0.0, 0, QStringLiteral("А")},
    {1.0, 0, QStringLiteral(" я")},
    {0.1, 0, QStringLiteral("оченьдлинноесловобезпробеловкотороенепомещаетсявстроку")},
    {0.8, 40, QStringLiteral("a")},
    {0.55, 3, QString(), true},
    {0.65, 0, QStringLiteral("ж"), true},
    {0.65, 1, QString(), true},
    {0.4, 0, QStringLiteral("x"), true},
    {0.4, 1, QString(), true},
};

const QString Mixed = QStringLiteral("Иванова Мария Сергеевна, группа ИВТ-21, English ");
const QString Latin = QStringLiteral("fi ffi AV To Wa kerning ligatures; ");

const std::vector<Case> Cases{
    {"MixedInTheMemosFont", Mixed, 30'000, 0, 257},
    {"MixedNarrow", Mixed, 30'000, 12, 120},
    {"RussianOnly", QStringLiteral("Иванова Мария Сергеевна, группа ИВТ, поток первый "), 30'000,
     12, 257},
    // One run of one script with kerning: Qt's cuts every 4,096 characters
    // move line breaks here, at line 2,574 when laid out afresh.
    {"LatinKerningNarrow", Latin, 60'000, 12, 128},
    {"LatinKerningMemosFont", Latin, 30'000, 0, 257},
    {"OneLongWord", QStringLiteral("оченьдлинноесловобезпробеловкотороенепомещаетсявстроку "),
     20'000, 0, 257},
    {"TabsAndSpaces", QStringLiteral("word\tтаб  two  spaces   three ... "), 20'000, 12, 257},
    {"ChineseAndJapanese", QStringLiteral("日本語のテキスト混在 Chinese 中文字符 "), 20'000, 12,
     257},
    {"ArabicAndHebrew", QStringLiteral("مرحبا بالعالم hello שלום "), 20'000, 12, 257},
    {"EmojiAndMarks", QStringLiteral("emoji 😀👍🏽 combining é ё "), 20'000, 12, 257},
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

} // namespace

class ParagraphLinesTest : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        if (GetParam().pixelSize) {
            QFont font = memo.font();
            font.setFamily(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(GetParam().pixelSize);
            memo.setFont(font);
        }
        memo.resize(GetParam().width, 25);
        memo.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
        // Qt's own field, set up as the memo's, wraps the same text at the
        // same width; the memo does not lay out a long paragraph itself.
        qtField.setFont(memo.font());
        qtField.setFrameShape(QFrame::NoFrame);
        qtField.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        qtField.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        qtField.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        qtField.document()->setDocumentMargin(0);
        qtField.resize(memo.viewport()->width(), 80);
        qtField.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&qtField));
        ASSERT_EQ(qtField.viewport()->width(), memo.viewport()->width());
        text = repeated(GetParam().words, GetParam().length);
        source = [this](int start, int length) { return text.mid(start, length); };
    }

    // Qt's layout of the whole paragraph, as the memo's field would make it.
    const QTextLayout &qtLayout()
    {
        qtField.setPlainText(text);
        const QTextBlock block = qtField.document()->firstBlock();
        qtField.document()->documentLayout()->blockBoundingRect(block);
        return *block.layout();
    }

    std::vector<int> qtLineStarts()
    {
        const QTextLayout &layout = qtLayout();
        std::vector<int> starts;
        for (int i = 0; i < layout.lineCount(); ++i)
            starts.push_back(layout.lineAt(i).textStart());
        return starts;
    }

    ParagraphLines table(int wrappedAtOnce = ParagraphLines::WrappedAtOnce)
    {
        const QTextLayout &layout = qtLayout();
        return ParagraphLines(memo.document()->defaultFont(), memo.document()->defaultTextOption(),
                              layout.lineAt(0).width(), wrappedAtOnce);
    }

    static std::vector<int> starts(const ParagraphLines &lines)
    {
        std::vector<int> result;
        for (int i = 0; i < lines.lineCount(); ++i)
            result.push_back(lines.lineStart(i));
        return result;
    }

    // The first line at which the two tables differ, for a readable failure.
    static int firstDifference(const std::vector<int> &a, const std::vector<int> &b)
    {
        const auto [x, y] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
        return x == a.end() && y == b.end() ? -1 : int(x - a.begin());
    }

    TMemo memo;
    QPlainTextEdit qtField;
    QString text;
    ParagraphLines::Source source;
};

TEST_P(ParagraphLinesTest, EveryEditLeavesQtsLineStarts)
{
    ParagraphLines lines = table();
    lines.reset(source, int(text.size()));
    ASSERT_EQ(firstDifference(starts(lines), qtLineStarts()), -1) << "wrapped afresh";
    int step = 0;
    for (const Edit &edit : Edits) {
        ++step;
        int from = int(edit.at * double(text.size()));
        if (edit.atLineStart)
            from = lines.lineStart(lines.lineAt(from));
        const int removed = std::min(edit.removed, int(text.size()) - from);
        text.replace(from, removed, edit.inserted);
        lines.update(source, int(text.size()), from, removed, int(edit.inserted.size()));
        const std::vector<int> qt = qtLineStarts();
        ASSERT_EQ(firstDifference(starts(lines), qt), -1)
            << "after edit " << step << " at " << from << ", " << lines.lineCount() << " lines, "
            << qt.size() << " in Qt's layout";
    }
}

// Two paragraphs joined into one, at a word, within a word and next to a
// space, wrap as the joined paragraph laid out whole.
TEST_P(ParagraphLinesTest, JoinedParagraphsWrapAsOne)
{
    const QString whole = text;
    for (const double at : {0.5, 0.37, 0.81}) {
        const int joint = int(at * double(whole.size()));
        ParagraphLines head = table();
        ParagraphLines tail = table();
        text = whole.left(joint);
        head.reset(source, joint);
        text = whole.mid(joint);
        tail.reset(source, int(text.size()));
        text = whole;
        head.join(tail, source);
        ASSERT_EQ(firstDifference(starts(head), qtLineStarts()), -1) << "joined at " << joint;
    }
}

// The lines around an edit are laid out again, not the whole paragraph: in
// text of mixed scripts no run is long enough to be cut.
class ParagraphLinesLocalTest : public ParagraphLinesTest
{};

TEST_P(ParagraphLinesLocalTest, AnEditLaysOutOnlyTheLinesAroundIt)
{
    ParagraphLines lines = table();
    lines.reset(source, int(text.size()));
    const int whole = lines.linesLaidOut();
    const int from = int(text.size() / 2);
    text.insert(from, u'x');
    lines.update(source, int(text.size()), from, 0, 1);
    EXPECT_LT(lines.linesLaidOut() * 10, whole) << lines.linesLaidOut() << " lines laid out";
}

// Text of one direction only: in text of mixed directions the order of a
// line's runs depends on the text around the line, which a line laid out
// alone does not see.
class ParagraphLinesCaretTest : public ParagraphLinesTest
{};

TEST_P(ParagraphLinesCaretTest, ALineLaidOutAlonePlacesTheCaretAsQtsLayout)
{
    ParagraphLines lines = table();
    lines.reset(source, int(text.size()));
    const QTextLayout &qt = qtLayout();
    ASSERT_EQ(lines.lineCount(), qt.lineCount());
    // The first lines, the last, and those on either side of Qt's cuts
    // of a long run of one script.
    std::vector<int> tried{0, 1, lines.lineCount() - 1};
    for (int cut = 4096; cut < text.size(); cut += 4096)
        tried.insert(tried.end(), {lines.lineAt(cut) - 1, lines.lineAt(cut)});
    for (const int line : tried) {
        QTextLayout alone;
        lines.layOutLine(alone, source, line);
        const QTextLine own = alone.lineAt(0);
        const QTextLine whole = qt.lineAt(line);
        const int start = lines.lineStart(line);
        for (int p = start; p < lines.lineEnd(line); ++p)
            ASSERT_EQ(own.cursorToX(p - start), whole.cursorToX(p) - whole.x())
                << "line " << line << ", position " << p;
    }
}

// A paragraph long enough to be wrapped only as far as it is asked must
// get the answers of a table wrapped at once: for questions about lines far
// on and near, stepping line by line from them, after edits while the part
// in between is not wrapped yet, and after some of the idle time's
// wrapping, in text that repeats itself and in text of the same words in
// random order. MEMO_LINES_SEED=<seed> runs one seed again.
class ParagraphLinesLazyTest : public ParagraphLinesTest
{
protected:
    unsigned seedFor(unsigned fixed) const
    {
        const QByteArray given = qgetenv("MEMO_LINES_SEED");
        return given.isEmpty() ? fixed : given.toUInt();
    }

    QString shuffledWords(std::mt19937 &random, int length) const
    {
        const QStringList words = GetParam().words.split(u' ', Qt::SkipEmptyParts);
        QString result;
        while (result.size() < length) {
            result += words[int(random() % unsigned(words.size()))];
            result += random() % 8 == 0 ? QStringLiteral("  ") : QStringLiteral(" ");
        }
        result.truncate(length);
        return result;
    }
};

TEST_P(ParagraphLinesLazyTest, AnswersAsATableWrappedAtOnce)
{
    for (const unsigned fixed : {1u, 2u, 3u}) {
        const unsigned seed = seedFor(fixed);
        std::printf("seed %u\n", seed);
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        const int length = 200'000 + int(random() % 200'000);
        text = seed % 2 ? repeated(GetParam().words, length) : shuffledWords(random, length);
        ParagraphLines whole = table();
        // Wrapped only as far as asked from a few tens of thousands of
        // characters on, as a paragraph of millions is.
        ParagraphLines lazy = table(65536);
        lazy.reset(source, int(text.size()));
        whole.reset(source, int(text.size()));
        whole.finish();
        ASSERT_FALSE(lazy.isComplete());
        const auto place = [&] {
            // Near either end, where the caret of a paste stands, or anywhere.
            const int size = int(text.size());
            switch (random() % 3) {
            case 0:
                return size - int(random() % 3000);
            case 1:
                return int(random() % 3000);
            default:
                return int(random() % unsigned(size + 1));
            }
        };
        for (int step = 0; step < 40; ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            const int at = std::min(place(), int(text.size()));
            switch (random() % 5) {
            case 0:
            case 1: {
                const int line = lazy.lineAt(at);
                const int expected = whole.lineAt(at);
                ASSERT_EQ(lazy.lineStart(line), whole.lineStart(expected)) << "line at " << at;
                ASSERT_EQ(lazy.lineEnd(line), whole.lineEnd(expected)) << "line at " << at;
                // Line by line from there, as the memo goes up and down; the
                // numbers of lines not yet reached from the start may move
                // only once the part in between is wrapped.
                const int by = int(random() % 61) - 30;
                const bool wasComplete = lazy.isComplete();
                if (expected + by < 0 || expected + by >= whole.lineCount())
                    break;
                const int start = lazy.lineStart(line + by);
                if (lazy.isComplete() == wasComplete) {
                    ASSERT_EQ(start, whole.lineStart(expected + by))
                        << "line at " << at << ", " << by << " on";
                }
                break;
            }
            case 2:
                lazy.wrapSome(1000 + int(random() % 50'000));
                break;
            case 3: {
                const int last = lazy.lineCount() - 1;
                ASSERT_EQ(lazy.lineStart(last), whole.lineStart(whole.lineCount() - 1));
                ASSERT_EQ(lazy.lineEnd(last), int(text.size()));
                break;
            }
            default: {
                const int removed = std::min(int(random() % 60), int(text.size()) - at);
                const QString inserted = random() % 6 == 0
                                             ? shuffledWords(random, 20'000)
                                             : shuffledWords(random, int(random() % 120));
                text.replace(at, removed, inserted);
                lazy.update(source, int(text.size()), at, removed, int(inserted.size()));
                whole.update(source, int(text.size()), at, removed, int(inserted.size()));
                break;
            }
            }
        }
        lazy.finish();
        ASSERT_EQ(firstDifference(starts(lazy), starts(whole)), -1);
        if (!qEnvironmentVariableIsEmpty("MEMO_LINES_SEED"))
            break;
    }
}

// A paragraph that repeats one text to its end has its last lines found by
// the repeat, without wrapping all of it first: in a paragraph of one run of
// one script too, whose lines repeat only as often as Qt's cuts of the run
// do.
TEST_P(ParagraphLinesLazyTest, TheEndOfARepeatingTextIsFoundWithoutWrappingAllOfIt)
{
    text = repeated(GetParam().words, 600'000);
    ParagraphLines whole = table();
    ParagraphLines lazy = table(65536);
    whole.reset(source, int(text.size()));
    whole.finish();
    lazy.reset(source, int(text.size()));
    const int end = int(text.size());
    const int line = lazy.lineAt(end);
    EXPECT_FALSE(lazy.isComplete());
    EXPECT_LT(lazy.linesLaidOut(), whole.lineCount() / 2);
    const int expected = whole.lineAt(end);
    for (int back = 0; back < 40 && expected - back >= 0; ++back) {
        ASSERT_EQ(lazy.lineStart(line - back), whole.lineStart(expected - back)) << back;
        ASSERT_EQ(lazy.lineEnd(line - back), whole.lineEnd(expected - back)) << back;
    }
}

const auto caseName = [](const auto &info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Paragraphs, ParagraphLinesTest, ::testing::ValuesIn(Cases), caseName);
std::vector<Case> oneDirection()
{
    std::vector<Case> cases;
    std::copy_if(Cases.begin(), Cases.end(), std::back_inserter(cases), [](const Case &c) {
        return std::none_of(c.words.begin(), c.words.end(), [](QChar ch) {
            return ch.direction() == QChar::DirR || ch.direction() == QChar::DirAL;
        });
    });
    return cases;
}
INSTANTIATE_TEST_SUITE_P(Paragraphs, ParagraphLinesCaretTest, ::testing::ValuesIn(oneDirection()),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Paragraphs, ParagraphLinesLocalTest, ::testing::Values(Cases[0], Cases[1]),
                         caseName);

namespace {

// Words of the scripts written left to right, one list a script; spaces,
// digits and signs belong to no script, so they do not end a run.
const std::vector<std::vector<QString>> ScriptWords{
    {QStringLiteral("fi"), QStringLiteral("ffi"), QStringLiteral("AV"), QStringLiteral("To"),
     QStringLiteral("Wa"), QStringLiteral("kerning"), QStringLiteral("office"),
     QStringLiteral("12,5"), QStringLiteral("(x)")},
    {QStringLiteral("Иванова"), QStringLiteral("группа"), QStringLiteral("поток"),
     QStringLiteral("ёж"), QStringLiteral("ИВТ-21"), QStringLiteral("студент...")},
    {QStringLiteral("日本語"), QStringLiteral("中文字符"), QStringLiteral("テキスト"),
     QStringLiteral("漢字。")},
    {QStringLiteral("😀"), QStringLiteral("👍🏽"), QStringLiteral("é"), QStringLiteral("ё"),
     QStringLiteral("a\u0301b")},
};

int pick(std::mt19937 &random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

// Words of one script, with spaces and now and then a tab between them.
QString randomRun(std::mt19937 &random, int length)
{
    const auto &words = ScriptWords[std::size_t(pick(random, 0, int(ScriptWords.size()) - 1))];
    QString run;
    while (run.size() < length) {
        run += words[std::size_t(pick(random, 0, int(words.size()) - 1))];
        const int gap = pick(random, 0, 11);
        run += gap == 0   ? QStringLiteral("\t")
               : gap == 1 ? QStringLiteral("  ")
                          : QStringLiteral(" ");
    }
    return run;
}

// A run short, middling, or long enough for Qt to cut it every 4,096
// characters.
QString randomRunOfAnyLength(std::mt19937 &random)
{
    switch (pick(random, 0, 2)) {
    case 0:
        return randomRun(random, pick(random, 1, 60));
    case 1:
        return randomRun(random, pick(random, 200, 1500));
    default:
        return randomRun(random, pick(random, 4000, 9000));
    }
}

// An offset that does not fall between the halves of a surrogate pair.
int characterBoundary(const QString &text, int offset)
{
    while (offset > 0 && offset < text.size() && text[offset].isLowSurrogate())
        --offset;
    return offset;
}

unsigned randomSeed(unsigned fixed)
{
    const QByteArray given = qgetenv("PARAGRAPH_LINES_SEED");
    return given.isEmpty() ? fixed : given.toUInt();
}

} // namespace

// Random paragraphs of runs of several scripts, some past Qt's cut at 4,096
// characters of one script, wrapped afresh and then edited at random: the
// line table keeps Qt's line starts, on the Qt the program is built with.
// The seeds are fixed so a run repeats; a failure names its seed, and
// PARAGRAPH_LINES_SEED=<seed> runs that one again.
class ParagraphLinesRandomTest : public ParagraphLinesTest
{};

TEST_P(ParagraphLinesRandomTest, RandomTextsAndEditsKeepQtsLineStarts)
{
    for (const unsigned fixed : {1u, 2u, 3u}) {
        const unsigned seed = randomSeed(fixed);
        std::printf("paragraph lines random run, seed %u\n", seed);
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        text.clear();
        const int length = pick(random, 12'000, 30'000);
        while (text.size() < length)
            text += randomRunOfAnyLength(random);
        ParagraphLines lines = table();
        lines.reset(source, int(text.size()));
        ASSERT_EQ(firstDifference(starts(lines), qtLineStarts()), -1) << "wrapped afresh";
        for (int step = 1; step <= 12; ++step) {
            const int from = characterBoundary(text, pick(random, 0, int(text.size())));
            const int longest = pick(random, 0, 3) == 0 ? 5000 : 20;
            const int end = characterBoundary(
                text, std::min(int(text.size()), from + pick(random, 0, longest)));
            const QString inserted =
                pick(random, 0, 2) == 0 ? QString() : randomRunOfAnyLength(random);
            text.replace(from, end - from, inserted);
            lines.update(source, int(text.size()), from, end - from, int(inserted.size()));
            ASSERT_EQ(firstDifference(starts(lines), qtLineStarts()), -1)
                << "after edit " << step << " at " << from << ", " << end - from << " removed, "
                << inserted.size() << " inserted";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paragraphs, ParagraphLinesRandomTest,
                         ::testing::Values(Cases[0], Cases[1], Cases[3]), caseName);
// Latin words of even widths in the memo's font, whose lines started at
// different places do not meet again for long: only their repeat finds the
// lines far on.
INSTANTIATE_TEST_SUITE_P(Even, ParagraphLinesLazyTest,
                         ::testing::Values(Case{"EvenLatinWordsInTheMemosFont",
                                                QStringLiteral("alpha beta gamma delta epsilon "
                                                               "zeta eta "),
                                                30'000, 0, 257}),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Paragraphs, ParagraphLinesLazyTest,
                         ::testing::Values(Cases[0], Cases[1], Cases[3], Cases[5], Cases[6],
                                           Cases[9]),
                         caseName);
