#pragma once

#include <QFont>
#include <QString>
#include <QTextOption>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QTextLayout;

// The word wrap of one paragraph as a table of where its lines start, found
// a stretch of text at a time and, after a change, found again only around
// the change. Qt's text layout wraps a paragraph by laying all of it out,
// which for a paragraph of a million characters takes a good part of a
// second; the table finds the same line starts as that layout would.
//
// A stretch laid out alone breaks its lines where the whole paragraph does,
// but for one thing: Qt shapes text in items, cut at every change of script
// and, within one run of a script, every 4,096 characters, and letters
// neither kern nor join across a cut. So the table keeps, with each line
// start, where Qt's run of script began, cuts each stretch into the same
// items as Qt cuts the paragraph, and after a change that moves the cuts of
// a long run it checks the lines at those cuts as well. The embedding
// levels of right-to-left text, which cut items too, are not followed: in
// a paragraph that mixes directions a line near such a cut may break
// differently from Qt's.
//
// A paragraph of more than about a million characters is not wrapped whole
// at once, which for fifty million characters takes most of a minute: the
// table wraps from its start as far as it is asked, and where it is asked
// about a place much further on, it finds the lines there on their own
// (see findIsland), and estimates the line count of the part in between
// until that part is wrapped too, a little at a time (wrapSome). Whatever
// it is asked, it answers as the table wrapped at once would, but for the
// numbers of the lines after the part not yet wrapped, which move once it
// is.
class ParagraphLines
{
public:
    // At most length characters of the paragraph's text, from start on.
    using Source = std::function<QString(int start, int length)>;

    // A paragraph up to this long is wrapped whole at once, in up to about
    // a second; a longer one as far as it is asked.
    static constexpr int WrappedAtOnce = 1 << 20;

    // The font and options of the paragraph and the width of its lines.
    ParagraphLines(const QFont &font, const QTextOption &option, qreal width,
                   int wrappedAtOnce = WrappedAtOnce);

    // Wraps the paragraph afresh: a short one at once, a long one as far
    // as it is asked. The table keeps the text to read more of it later.
    void reset(const Source &text, int length);
    // Where the text is read from from now on, the same as before.
    void setSource(const Source &text) { m_source = text; }
    // Wraps on for about so many characters; gives whether more is left.
    bool wrapSome(int characters);
    // Wraps all that is left.
    void finish();
    bool isComplete() const { return m_complete; }
    // After removed characters at from were replaced by added others, in a
    // paragraph now length characters long; returns the first line whose
    // start may have moved.
    int update(const Source &text, int length, int from, int removed, int added);
    // After the paragraph that after wraps was joined on to the end of this
    // one, whose text is now both; keeps the lines of both but for those
    // around the joint and at the cuts of a run that goes on across it.
    void join(const ParagraphLines &after, const Source &text);

    // Estimated while the table is not complete, but never short of a line
    // that was asked about.
    int lineCount() const;
    int lineStart(int line) const;
    // Where the next line starts, or the end of the paragraph.
    int lineEnd(int line) const;
    // The line that a caret position is on; a position where a line starts
    // is on that line.
    int lineAt(int position) const;
    // Lays out one line as it stands in the paragraph, cut into the same
    // items, so that it draws and places the caret as Qt's layout would.
    void layOutLine(QTextLayout &layout, const Source &text, int line) const;

    // How many lines the last reset or update laid out, in all stretches,
    // and since then to answer what was asked.
    int linesLaidOut() const { return m_laidOut; }

    // What decides where Qt's items are cut, as it stands before a line's
    // first character: the script that characters of no script of their
    // own take from the ones before them, and the run of one script, kind
    // of character and direction that the previous character belongs to.
    struct Run
    {
        int start = 0;
        std::uint8_t script = 0;
        std::uint8_t shaped = 0;
        std::uint8_t kind = 0;
        bool open = true;
        bool operator==(const Run &) const = default;
    };

private:
    struct Line
    {
        int start;
        Run run;
        bool operator==(const Line &) const = default;
    };

    struct Settled
    {
        std::size_t index;
        Run run;
    };

    // Lines that repeat, as far as the text goes on repeating.
    struct Repeat
    {
        // The first of the lines that repeat, and its number.
        Line first;
        int index;
        // So many characters on, every so many lines.
        int shift;
        int lines;
        // Where the text stops repeating, and how far a line reads beyond
        // its start, which a line found by the repeat must stay short of.
        int to;
        int margin;
        // How far the run of script moves with each repeat: not at all where
        // the whole paragraph is one run.
        int runShift;
    };

    // Lays out text from the line at index on, replacing the lines it finds
    // again, until it finds a line starting at or after settleAfter with the
    // same start and run as a line already in the table, perhaps but for
    // where the run started; gives that line's index and the run found for
    // it. With no such line, the table ends where the paragraph does.
    Settled wrapUntilSettled(const Source &text, int length, std::size_t index, int settleAfter,
                             int stretch, bool sameRunStart);
    // Lays out a stretch from a line start and gives the starts and runs of
    // the lines after it that the rest of the paragraph cannot move.
    std::vector<Line> trustedLines(const QString &stretch, const Line &first, bool last) const;
    // The trusted lines after a line start, from a stretch of size
    // characters doubled until it gives one or reaches the end of the
    // paragraph, which last then tells.
    std::vector<Line> linesAfter(const Source &text, int length, const Line &from, int size,
                                 bool &last) const;
    void prepare(QTextLayout &layout, const QString &stretch, const Run &run, int start) const;
    void recheckCuts(const Source &text, int length, std::size_t index, int oldCuts, int oldStart,
                     int newStart);

    void findDirection(const Source &text, int length);

    // lineAt and lineEnd on the lines wrapped from the paragraph's start.
    int knownLineAt(int position) const;
    int knownLineEnd(std::size_t line) const;
    const Line &lineData(int line) const;
    // update on the lines wrapped from the first of them on.
    void updateKnown(int from, int removed, int added, int &first);
    // Wraps one stretch on from the last line known, and takes over the
    // island's lines once it reaches them.
    void wrapStep();
    // Makes sure the line with a place or a number is known, and its end.
    void ensurePosition(int position);
    void ensureLine(int line);
    // The lines after a line start, wrapped until one starts at or after
    // until or the paragraph ends, which end then tells.
    std::vector<Line> chain(const Line &first, int until, bool *end) const;
    std::optional<Line> findLineStartNear(int at) const;
    std::vector<int> possibleLineStarts(const QString &text) const;
    std::optional<Line> findRepeat(int at, int &index);
    void findRepeatOfText();
    void forgetFound()
    {
        m_repeat.reset();
        m_repeatSought = false;
        m_jumpFailed = false;
    }
    bool findIsland(int at);
    bool extendIsland(int line);
    void dropIsland() { m_island.clear(); }

    QFont m_font;
    QTextOption m_option;
    qreal m_width;
    int m_wrappedAtOnce;
    // The lines from the start of the paragraph on, the last of which, while
    // the table is not complete, is the first whose end is not known yet.
    std::vector<Line> m_lines;
    bool m_complete = true;
    // The lines from a line start far on to the end of the paragraph, found
    // on their own, and the number the first of them goes by: an estimate
    // until the lines before it are wrapped.
    std::vector<Line> m_island;
    int m_islandBase = 0;
    std::optional<Repeat> m_repeat;
    bool m_repeatSought = false;
    bool m_jumpFailed = false;
    Source m_source;
    int m_length = 0;
    // Where the letter that gives the paragraph its direction stands.
    int m_strongAt = 0;
    mutable int m_laidOut = 0;
};
