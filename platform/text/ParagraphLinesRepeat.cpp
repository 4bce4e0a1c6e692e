// A paragraph made of one text pasted over and over wraps into lines that
// repeat with it; finding the repeat once gives the lines anywhere in it
// without the lines before them.
#include "ParagraphItems.h"
#include "ParagraphLines.h"
#include "ParagraphLinesLimits.h"

#include <QStringView>

#include <algorithm>
#include <optional>

using namespace platform::wrapping;

// A text that repeats itself from some line on wraps into lines that repeat
// with it: where two lines start with the same text after them and in the
// same place of their runs, or of the cuts Qt makes in one run, the lines
// after the first repeat every so many lines, as far as the text goes on
// repeating. In a paragraph of one script, whose single run Qt cuts every
// 4,096 characters, the repeat is a multiple of that, and is looked for
// over more lines. Gives the start of a line well before a place far on,
// and its number. The repeat is looked for once after each change.
std::optional<ParagraphLines::Line> ParagraphLines::findRepeat(int at, int &index)
{
    if (!m_repeatSought) {
        m_repeatSought = true;
        findRepeatOfText();
    }
    if (!m_repeat || m_complete)
        return std::nullopt;
    const Repeat &repeat = *m_repeat;
    const int target = at - IslandBack;
    if (target < repeat.first.start || target + repeat.margin > repeat.to ||
        target - m_lines.back().start <= WrapOnTo)
        return std::nullopt;
    const int repeats = (target - repeat.first.start) / repeat.shift;
    index = repeat.index + repeats * repeat.lines;
    Line line = repeat.first;
    line.start += repeats * repeat.shift;
    line.run.start += repeats * repeat.runShift;
    return line;
}

void ParagraphLines::findRepeatOfText()
{
    constexpr int Compared = 4096;
    const bool oneRun = [this] {
        while (!m_complete && m_lines.size() < 2 * 128)
            wrapStep();
        return !m_complete && m_lines.front().run.start == m_lines.back().run.start;
    }();
    const std::size_t Lines = oneRun ? 2048 : 128;
    while (!m_complete && m_lines.size() < 2 * Lines)
        wrapStep();
    if (m_complete)
        return;
    const std::size_t last = m_lines.size() - 1;
    const Line &later = m_lines[last];
    const QString ahead = m_source(later.start, Compared);
    const auto place = [](const Line &line) {
        return (line.start - line.run.start) % platform::items::LongestItem;
    };
    for (std::size_t j = last - 1; j + Lines > last; --j) {
        const Line &earlier = m_lines[j];
        const int shift = later.start - earlier.start;
        if (place(earlier) != place(later))
            continue;
        Run moved = earlier.run;
        moved.start = later.run.start;
        if (!(moved == later.run) || m_source(earlier.start, Compared) != ahead)
            continue;
        // How far the text from the earlier line on matches itself a
        // repeat further on.
        const QString rest = m_source(earlier.start, m_length - earlier.start);
        const QStringView whole(rest);
        const auto [differs, unused] =
            std::mismatch(whole.begin(), whole.end() - shift, whole.begin() + shift);
        Q_UNUSED(unused);
        int longest = 0;
        for (std::size_t k = j; k < last; ++k)
            longest = std::max(longest, m_lines[k + 1].start - m_lines[k].start);
        // A line is found from the text a little beyond its end.
        m_repeat = Repeat{earlier,
                          int(j),
                          shift,
                          int(last - j),
                          earlier.start + int(differs - whole.begin()) + shift,
                          Stretch + 2 * longest,
                          later.run.start - earlier.run.start};
        return;
    }
}
