// The wrap of one stretch of a paragraph: laid out alone, cut into the
// items Qt would cut the whole paragraph into, so that its lines break as
// the paragraph's do. The table is built of such stretches, and one line
// is laid out this way to be drawn.
#include "ParagraphItems.h"
#include "ParagraphLines.h"
#include "ParagraphLinesLimits.h"

#include <QTextLayout>

#include <algorithm>

using namespace platform::items;
using namespace platform::wrapping;

// Each item of the stretch gets a format of its own, alternating between
// two that differ in nothing drawn: Qt cuts items where formats change, and
// so cuts the stretch where it cuts the whole paragraph.
void ParagraphLines::prepare(QTextLayout &layout, const QString &stretch, const Run &run,
                             int start) const
{
    Run scanned = run;
    std::vector<int> starts;
    scan(scanned, stretch, 0, int(stretch.size()), start, &starts);
    if (starts.empty() || starts.front() != 0)
        starts.insert(starts.begin(), 0);
    QList<QTextLayout::FormatRange> items;
    items.reserve(qsizetype(starts.size()));
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const int end = i + 1 < starts.size() ? starts[i + 1] : int(stretch.size());
        QTextLayout::FormatRange item{starts[i], end - starts[i], {}};
        item.format.setProperty(QTextFormat::UserProperty, int(i % 2));
        items.append(item);
    }
    layout.setText(stretch);
    layout.setFont(m_font);
    layout.setTextOption(m_option);
    layout.setFormats(items);
}

std::vector<ParagraphLines::Line> ParagraphLines::trustedLines(const QString &stretch,
                                                               const Line &first, bool last) const
{
    QTextLayout layout;
    prepare(layout, stretch, first.run, first.start);
    std::vector<int> ends;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(m_width);
        ends.push_back(line.textStart() + line.textLength());
    }
    layout.endLayout();
    m_laidOut += int(ends.size());
    std::size_t trusted = 0;
    if (last)
        trusted = ends.size() - 1;
    else if (ends.size() > UntrustedLines)
        trusted = ends.size() - UntrustedLines;
    std::vector<Line> lines;
    Run run = first.run;
    int scanned = 0;
    for (std::size_t i = 0; i < trusted; ++i) {
        scan(run, stretch, scanned, ends[i], first.start, nullptr);
        scanned = ends[i];
        lines.push_back(Line{first.start + ends[i], run});
    }
    return lines;
}

std::vector<ParagraphLines::Line> ParagraphLines::chain(const Line &first, int until,
                                                        bool *end) const
{
    std::vector<Line> lines;
    Line from = first;
    *end = false;
    while (from.start < until) {
        bool last = false;
        const std::vector<Line> found = linesAfter(m_source, m_length, from, Stretch, last);
        lines.insert(lines.end(), found.begin(), found.end());
        if (last || found.empty()) {
            *end = true;
            break;
        }
        from = found.back();
    }
    return lines;
}

std::vector<ParagraphLines::Line> ParagraphLines::linesAfter(const Source &text, int length,
                                                             const Line &from, int size,
                                                             bool &last) const
{
    for (;; size *= 2) {
        const int take = std::min(size, length - from.start);
        last = from.start + take >= length;
        std::vector<Line> lines = trustedLines(text(from.start, take), from, last);
        // Without a line, one line is longer than the stretch.
        if (!lines.empty() || last)
            return lines;
    }
}

void ParagraphLines::layOutLine(QTextLayout &layout, const Source &text, int line) const
{
    const int start = lineStart(line);
    const int length = lineEnd(line) - start;
    // With the next character after it, the line is laid out as one that
    // is not the paragraph's last, whose spaces at its end hang out of the
    // line as they do in the paragraph; the next character is left out of
    // the layout's lines, so that it neither draws nor counts.
    const bool inIsland = !m_island.empty() && line >= m_islandBase;
    const bool last =
        (m_complete || inIsland) && std::size_t(inIsland ? line - m_islandBase : line) + 1 ==
                                        (inIsland ? m_island.size() : m_lines.size());
    prepare(layout, text(start, last ? length : length + 1), lineData(line).run, start);
    layout.beginLayout();
    QTextLine only = layout.createLine();
    only.setLineWidth(m_width);
    if (only.textLength() != length)
        only.setNumColumns(length, m_width);
    layout.endLayout();
}
