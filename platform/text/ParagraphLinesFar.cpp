// The lines of a long paragraph far on from those wrapped from its start,
// found on their own: a place asked about near the end of fifty million
// characters is answered without wrapping all that is before it.
#include "ParagraphItems.h"
#include "ParagraphLines.h"
#include "ParagraphLinesLimits.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>
#include <optional>

using namespace platform::items;
using namespace platform::wrapping;

// A line start of the whole paragraph at or a little before a place, found
// without the lines before it. Some line of the paragraph starts on or
// after a place a and ends on or before where a line started at a would
// end, since a line that starts later never ends earlier; the lines that
// start at each place in between, wrapped on, all meet at a line start
// before long, and from there on they are the paragraph's lines whichever
// place its line really started at.
std::optional<ParagraphLines::Line> ParagraphLines::findLineStartNear(int at) const
{
    for (int back = IslandBack; back <= IslandBack * 4; back *= 4) {
        const int a = at - back;
        if (a <= m_lines.back().start)
            return std::nullopt;
        Run run = runBefore(m_source, a);
        bool end = false;
        const std::vector<Line> main = chain(Line{a, run}, std::min(at + Stretch, m_length), &end);
        if (main.empty())
            continue;
        const QString head = m_source(a, main.front().start - a);
        int met = main.front().start;
        bool meets = true;
        int scanned = 0;
        for (const int b : possibleLineStarts(head)) {
            if (!meets)
                break;
            scan(run, head, scanned, b, a, nullptr);
            scanned = int(b);
            // Wrapped from here until a line starts where one of main's does.
            meets = false;
            Line from{a + int(b), run};
            while (!meets && from.start < main.back().start) {
                bool last = false;
                const std::vector<Line> lines = chain(from, from.start + 1, &last);
                for (const Line &line : lines) {
                    const auto same =
                        std::lower_bound(main.begin(), main.end(), line.start,
                                         [](const Line &l, int start) { return l.start < start; });
                    if (same != main.end() && *same == line) {
                        met = std::max(met, line.start);
                        meets = true;
                        break;
                    }
                }
                if (lines.empty() || last)
                    break;
                from = lines.back();
            }
        }
        if (!meets || met > at)
            continue;
        return *std::lower_bound(main.begin(), main.end(), met,
                                 [](const Line &l, int start) { return l.start < start; });
    }
    return std::nullopt;
}

// Where in a stretch of text a line could start: where Qt may break a
// line, and within a word too wide for a line, at any character.
std::vector<int> ParagraphLines::possibleLineStarts(const QString &text) const
{
    std::vector<int> starts;
    const QFontMetricsF metrics(m_font);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    int word = 0;
    for (qsizetype b = breaks.toNextBoundary(); b > 0; b = breaks.toNextBoundary()) {
        // A word near the width of a line is taken as too wide: shaping
        // it whole differs little from the sum of its letters.
        if (metrics.horizontalAdvance(text.mid(word, b - word)) > m_width * 3 / 4) {
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
            graphemes.setPosition(word);
            for (qsizetype g = graphemes.toNextBoundary(); g > 0 && g < b;
                 g = graphemes.toNextBoundary())
                starts.push_back(int(g));
        }
        if (b < text.size())
            starts.push_back(int(b));
        word = int(b);
    }
    return starts;
}

// paragraph; the lines before them are estimated to be as many as their
// text would make at the length of these lines.
bool ParagraphLines::findIsland(int at)
{
    if (m_length - at > IslandTail || at - m_lines.back().start <= WrapOnTo)
        return false;
    int index = -1;
    std::optional<Line> start = findRepeat(at, index);
    if (m_complete)
        return true;
    if (!start && !m_jumpFailed)
        start = findLineStartNear(at);
    // Lines that never meet are not looked for again until the text changes.
    m_jumpFailed = !start;
    if (!start)
        return false;
    bool end = false;
    std::vector<Line> lines = chain(*start, std::numeric_limits<int>::max(), &end);
    lines.insert(lines.begin(), *start);
    const int average = std::max(1, (m_length - start->start) / int(lines.size()));
    m_island = std::move(lines);
    m_islandBase = index >= 0 ? index
                              : int(m_lines.size()) +
                                    std::max(1, (start->start - m_lines.back().start) / average);
    return true;
}

// Finds the lines before the island back to about the line with a number.
bool ParagraphLines::extendIsland(int line)
{
    const Line first = m_island.front();
    const long average = std::max<long>(1, long(m_length - first.start) / long(m_island.size()));
    const long at = long(first.start) - long(m_islandBase - line) * average;
    if (at - m_lines.back().start <= WrapOnTo)
        return false;
    int index = -1;
    std::optional<Line> start = findRepeat(int(at), index);
    if (!start && !m_jumpFailed)
        start = findLineStartNear(int(at));
    m_jumpFailed = !start;
    if (!start)
        return false;
    bool end = false;
    std::vector<Line> lines = chain(*start, first.start, &end);
    lines.insert(lines.begin(), *start);
    const auto meet = std::find(lines.begin(), lines.end(), first);
    if (meet == lines.end() || meet == lines.begin()) {
        dropIsland();
        return false;
    }
    const int added = int(meet - lines.begin());
    m_island.insert(m_island.begin(), lines.begin(), meet);
    m_islandBase = std::max(index >= 0 ? index : m_islandBase - added, int(m_lines.size()) + 1);
    return true;
}
