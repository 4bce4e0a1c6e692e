// Wrapping a long paragraph only as far as it is asked, and the rest of it
// in slices of idle time: a paragraph of tens of millions of characters
// wrapped whole would keep the program from answering for most of a minute.
#include "ParagraphLines.h"
#include "ParagraphLinesLimits.h"

#include <algorithm>

using namespace platform::wrapping;

bool ParagraphLines::wrapSome(int characters)
{
    const int until = m_lines.back().start + characters;
    while (!m_complete && m_lines.back().start < until)
        wrapStep();
    return !m_complete;
}

void ParagraphLines::finish()
{
    while (!m_complete)
        wrapStep();
}

void ParagraphLines::wrapStep()
{
    bool last = false;
    const std::vector<Line> lines = linesAfter(m_source, m_length, m_lines.back(), Stretch, last);
    for (const Line &line : lines) {
        if (!m_island.empty() && line.start >= m_island.front().start) {
            if (line == m_island.front()) {
                m_lines.insert(m_lines.end(), m_island.begin(), m_island.end());
                dropIsland();
                m_complete = true;
                return;
            }
            // Lines found on their own are those of the whole paragraph,
            // as long as a later line never breaks before an earlier one.
            dropIsland();
        }
        m_lines.push_back(line);
    }
    if (last) {
        m_complete = true;
        dropIsland();
    } else if (!m_island.empty()) {
        // The estimate of the lines in between fell short.
        m_islandBase = std::max(m_islandBase, int(m_lines.size()) + 1);
    }
}

void ParagraphLines::ensureLine(int line)
{
    while (!m_complete) {
        if (line + 1 < int(m_lines.size()) || (!m_island.empty() && line >= m_islandBase))
            return;
        if (!m_island.empty()) {
            // A line between: from whichever side is nearer.
            const long average =
                std::max<long>(1, long(m_length - m_island.front().start) / long(m_island.size()));
            const long forward = long(line - int(m_lines.size()) + 1) * average;
            const long backward = long(m_islandBase - line) * average;
            if (forward > WrapOnTo && backward < forward && extendIsland(line))
                continue;
        }
        wrapStep();
    }
}

void ParagraphLines::ensurePosition(int position)
{
    while (!m_complete) {
        if (m_lines.back().start > position ||
            (!m_island.empty() && position >= m_island.front().start))
            return;
        const int forward = position - m_lines.back().start;
        if (forward > WrapOnTo) {
            if (m_island.empty() && findIsland(position))
                continue;
            if (!m_island.empty() && m_island.front().start - position < forward) {
                const long average = std::max<long>(1, long(m_length - m_island.front().start) /
                                                           long(m_island.size()));
                const int line =
                    m_islandBase - int(long(m_island.front().start - position) / average) - 1;
                if (extendIsland(line))
                    continue;
            }
        }
        wrapStep();
    }
}
