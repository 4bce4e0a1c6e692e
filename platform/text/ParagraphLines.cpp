// The table itself: what it answers about its lines, and how a change of
// the text finds again only the lines around it.
#include "ParagraphLines.h"
#include "ParagraphItems.h"
#include "ParagraphLinesLimits.h"

#include <QTextLayout>

#include <algorithm>
#include <limits>
#include <optional>

using namespace platform::items;
using namespace platform::wrapping;

ParagraphLines::ParagraphLines(const QFont &font, const QTextOption &option, qreal width,
                               int wrappedAtOnce)
    : m_font(font), m_option(option), m_width(width), m_wrappedAtOnce(wrappedAtOnce)
{}

// Qt gives a paragraph the direction of its first letter of a strong
// direction; a stretch alone would take that of its own first one.
void ParagraphLines::findDirection(const Source &text, int length)
{
    constexpr int Chunk = 256;
    for (int start = 0; start < length; start += Chunk) {
        const QString chunk = text(start, Chunk);
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            switch (chunk.at(i).direction()) {
            case QChar::DirL:
                m_strongAt = start + int(i);
                m_option.setTextDirection(Qt::LeftToRight);
                return;
            case QChar::DirR:
            case QChar::DirAL:
                m_strongAt = start + int(i);
                m_option.setTextDirection(Qt::RightToLeft);
                return;
            default:
                break;
            }
        }
    }
    m_strongAt = length;
    m_option.setTextDirection(Qt::LeftToRight);
}

void ParagraphLines::reset(const Source &text, int length)
{
    m_source = text;
    m_laidOut = 0;
    m_length = length;
    findDirection(text, length);
    m_lines.assign(1, Line{0, Run{}});
    dropIsland();
    forgetFound();
    m_complete = length <= m_wrappedAtOnce;
    if (m_complete)
        wrapUntilSettled(text, length, 0, std::numeric_limits<int>::max(), Stretch, true);
}

int ParagraphLines::knownLineEnd(std::size_t line) const
{
    return line + 1 < m_lines.size() ? m_lines[line + 1].start : m_length;
}

int ParagraphLines::knownLineAt(int position) const
{
    const auto after = std::upper_bound(m_lines.begin(), m_lines.end(), position,
                                        [](int p, const Line &line) { return p < line.start; });
    return std::max(0, int(after - m_lines.begin()) - 1);
}

const ParagraphLines::Line &ParagraphLines::lineData(int line) const
{
    if (!m_island.empty() && line >= m_islandBase)
        return m_island[std::size_t(std::min(line - m_islandBase, int(m_island.size()) - 1))];
    return m_lines[std::size_t(std::clamp(line, 0, int(m_lines.size()) - 1))];
}

int ParagraphLines::lineCount() const
{
    auto *self = const_cast<ParagraphLines *>(this);
    // The lines at the end are found, so that the last line is known.
    if (!m_complete && m_island.empty() && !self->findIsland(m_length))
        self->finish();
    return m_complete ? int(m_lines.size()) : m_islandBase + int(m_island.size());
}

int ParagraphLines::lineStart(int line) const
{
    const_cast<ParagraphLines *>(this)->ensureLine(line);
    return lineData(line).start;
}

int ParagraphLines::lineEnd(int line) const
{
    const_cast<ParagraphLines *>(this)->ensureLine(line);
    if (!m_island.empty() && line >= m_islandBase) {
        const std::size_t next = std::size_t(line - m_islandBase) + 1;
        return next < m_island.size() ? m_island[next].start : m_length;
    }
    return knownLineEnd(std::size_t(std::max(0, line)));
}

int ParagraphLines::lineAt(int position) const
{
    const_cast<ParagraphLines *>(this)->ensurePosition(position);
    if (!m_island.empty() && position >= m_island.front().start) {
        const auto after = std::upper_bound(m_island.begin(), m_island.end(), position,
                                            [](int p, const Line &line) { return p < line.start; });
        return m_islandBase + int(after - m_island.begin()) - 1;
    }
    return knownLineAt(position);
}

ParagraphLines::Settled ParagraphLines::wrapUntilSettled(const Source &text, int length,
                                                         std::size_t index, int settleAfter,
                                                         int stretch, bool sameRunStart)
{
    std::vector<Line> found;
    Line from = m_lines[index];
    std::size_t next = index + 1;
    const auto replace = [&](std::size_t end, const Run &run) {
        m_lines.erase(m_lines.begin() + std::ptrdiff_t(index + 1),
                      m_lines.begin() + std::ptrdiff_t(end));
        m_lines.insert(m_lines.begin() + std::ptrdiff_t(index + 1), found.begin(), found.end());
        return Settled{index + 1 + found.size(), run};
    };
    const auto same = [sameRunStart](Run a, const Run &b) {
        if (!sameRunStart)
            a.start = b.start;
        return a == b;
    };
    // While the table is not complete, the lines after its last are not
    // known, and wrapping stops there.
    const int known = m_complete ? std::numeric_limits<int>::max() : m_lines.back().start;
    for (;;) {
        bool last = false;
        const std::vector<Line> lines = linesAfter(text, length, from, stretch, last);
        for (const Line &line : lines) {
            while (next < m_lines.size() && m_lines[next].start < line.start)
                ++next;
            if (line.start >= settleAfter && next < m_lines.size() &&
                m_lines[next].start == line.start && same(line.run, m_lines[next].run))
                return replace(next, line.run);
            found.push_back(line);
            if (line.start >= known)
                return replace(m_lines.size(), line.run);
        }
        if (last) {
            m_complete = true;
            return replace(m_lines.size(), Run{});
        }
        from = lines.back();
    }
}

void ParagraphLines::updateKnown(int from, int removed, int added, int &firstMoved)
{
    const Source &text = m_source;
    const int length = m_length;
    const int delta = added - removed;
    const int changeEnd = from + removed;
    const auto moved = [&](int position) {
        if (position < from)
            return position;
        return position < changeEnd ? from : position + delta;
    };
    const std::size_t changed = std::size_t(knownLineAt(from));
    const std::size_t first = changed > LinesBeforeChange ? changed - LinesBeforeChange : 0;
    // The old line starts after the change move with the text after it;
    // those in the text removed go, and so does one where the change
    // begins, since what follows it is no longer the same.
    std::vector<Line> kept(m_lines.begin(), m_lines.begin() + std::ptrdiff_t(first + 1));
    kept.reserve(m_lines.size());
    // Where the run that goes on after the change began before it: the
    // cuts of the old layout after the change are counted from there.
    std::optional<int> runAfter;
    for (std::size_t i = first + 1; i < m_lines.size(); ++i) {
        Line line = m_lines[i];
        if (!runAfter && line.start >= changeEnd)
            runAfter = line.run.start;
        if (line.start >= from && line.start < changeEnd)
            continue;
        line.start = moved(line.start);
        line.run.start = moved(line.run.start);
        kept.push_back(line);
    }
    m_lines = std::move(kept);
    const Settled settled =
        wrapUntilSettled(text, length, first, from + added, Stretch, /*sameRunStart=*/false);
    if (settled.index < m_lines.size()) {
        // Where the old layout cut that run, in today's positions.
        const Run old = m_lines[settled.index].run;
        int cuts = old.start;
        if (runAfter && old.start == moved(*runAfter))
            cuts = *runAfter + delta;
        else if (old.start < from)
            cuts = old.start + delta;
        recheckCuts(text, length, settled.index, cuts, old.start, settled.run.start);
    }
    firstMoved = int(first);
}

int ParagraphLines::update(const Source &text, int length, int from, int removed, int added)
{
    m_source = text;
    m_laidOut = 0;
    forgetFound();
    const int oldLength = m_length;
    m_length = length;
    if (from <= m_strongAt) {
        const Qt::LayoutDirection was = m_option.textDirection();
        findDirection(text, length);
        if (m_option.textDirection() != was) {
            reset(text, length);
            return 0;
        }
    } else {
        m_strongAt += added - removed;
    }
    int first = 0;
    if (m_complete) {
        updateKnown(from, removed, added, first);
        return first;
    }
    if (!m_island.empty()) {
        // A change well inside the lines found on their own is made there,
        // as in a table of its own that starts with their first line.
        if (m_island.size() > LinesBeforeChange + 1 &&
            from >= m_island[LinesBeforeChange + 1].start && from <= oldLength) {
            std::swap(m_lines, m_island);
            m_complete = true;
            updateKnown(from, removed, added, first);
            m_complete = false;
            std::swap(m_lines, m_island);
            return m_islandBase + first;
        }
        dropIsland();
    }
    if (from + removed < m_lines.back().start) {
        updateKnown(from, removed, added, first);
        return first;
    }
    // A change reaching into the lines not yet wrapped leaves the ones
    // before it, but for those it could pull a word back onto.
    const std::size_t changed = std::size_t(knownLineAt(from));
    const std::size_t kept = changed > LinesBeforeChange ? changed - LinesBeforeChange : 0;
    m_lines.resize(kept + 1);
    return int(kept);
}

void ParagraphLines::join(const ParagraphLines &after, const Source &text)
{
    if (!m_complete || !after.m_complete) {
        reset(text, m_length + after.m_length);
        return;
    }
    const int joint = m_length;
    m_lines.reserve(m_lines.size() + after.m_lines.size());
    for (Line line : after.m_lines) {
        line.start += joint;
        line.run.start += joint;
        m_lines.push_back(line);
    }
    // An edit of nothing at the joint: the lines before it are found again
    // up to where they meet the other paragraph's, moved.
    update(text, joint + after.m_length, joint, 0, 0);
}

// The run of one script that goes on from the change into the lines that
// settled may have moved its start, or the text in it moved against its
// cuts: its lines take the new start, and the lines where it was cut
// before or is cut now are laid out again, with the new cuts.
void ParagraphLines::recheckCuts(const Source &text, int length, std::size_t index, int oldCuts,
                                 int oldStart, int newStart)
{
    std::size_t end = index;
    for (; end < m_lines.size() && m_lines[end].run.start == oldStart; ++end)
        m_lines[end].run.start = newStart;
    if ((oldCuts - newStart) % LongestItem == 0)
        return;
    const int from = m_lines[index].start + 1;
    int to = end < m_lines.size() ? m_lines[end].start : length;
    if (!m_complete)
        to = std::min(to, m_lines.back().start);
    const auto firstAfter = [from](int base) {
        return from <= base ? base
                            : base + (from - base + LongestItem - 1) / LongestItem * LongestItem;
    };
    int cutOld = firstAfter(oldCuts);
    int cutNew = firstAfter(newStart);
    int done = -1;
    while (std::min(cutOld, cutNew) < to) {
        const int cut = std::min(cutOld, cutNew);
        (cut == cutOld ? cutOld : cutNew) += LongestItem;
        // The letters on either side of a cut kern or join, or not, which
        // changes the width of the line they are on and of the word that
        // the line before may have tried to take: both are laid out again.
        const int line = std::max(0, knownLineAt(cut - 1) - 1);
        if (line <= done)
            continue;
        const std::size_t far = std::min(std::size_t(line) + 3, m_lines.size() - 1);
        const int reach = knownLineEnd(far) - m_lines[std::size_t(line)].start + 32;
        done = int(wrapUntilSettled(text, length, std::size_t(line), cut, reach, true).index) - 1;
    }
}
