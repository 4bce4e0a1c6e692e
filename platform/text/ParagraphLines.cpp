#include "ParagraphLines.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// Qt's longest item: a longer run of one script is cut every this many
// characters from its start.
constexpr int LongestItem = 4096;
// How much text a stretch lays out, and how many of its last lines are not
// taken, since the text cut off after them could have moved their ends.
constexpr int Stretch = 1000;
constexpr int UntrustedLines = 2;
// How many lines before a change are laid out again: a change in the first
// word of a line can pull that word back onto the line before.
constexpr std::size_t LinesBeforeChange = 2;
// A place at most this far after the lines known is reached by wrapping on
// to it; one further on, by finding the lines there on their own.
constexpr int WrapOnTo = 32768;
// How far back from such a place the lines are looked for, at first.
constexpr int IslandBack = 4000;
// The lines found on their own go on to the end of the paragraph, which
// must therefore be at most this far away.
constexpr int IslandTail = 1 << 20;
// How far back the start of the run of a script is looked for before the
// text from the paragraph's start is read instead, and at most.
constexpr int RunBack = 1 << 16;
constexpr int LongestRunBack = 1 << 23;

// The kinds of character that Qt's items are cut around, by the values of
// its script analysis: a line separator makes items of its own, and tabs
// and objects each make an item of one character.
enum Kind : std::uint8_t
{
    Plain = 0,
    LineSeparator = 4,
    OneCharacterItem = 5,
    Tab = 7,
    Object = 8
};

std::uint8_t kindOf(char16_t c)
{
    switch (c) {
    case u'\t':
        return Tab;
    case 0x2028:
        return LineSeparator;
    case 0xfffc:
        return Object;
    default:
        return Plain;
    }
}

// The script Qt shapes a character in: Latin and the Chinese and Japanese
// scripts are shaped as common text.
std::uint8_t shapedScript(QChar::Script script)
{
    switch (script) {
    case QChar::Script_Latin:
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
        return QChar::Script_Common;
    default:
        return std::uint8_t(std::max(script, QChar::Script_Common));
    }
}

bool isMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// Takes the character at position into the run, as Qt's script analysis
// and itemizer would; returns whether one of Qt's items begins with it.
bool take(ParagraphLines::Run &run, int position, char32_t c)
{
    const auto own = QChar::script(c);
    auto script = QChar::Script(run.script);
    bool adopted = false;
    // Characters of no script of their own, and marks, take the script of
    // the ones before them; those at the very start take the first script met.
    if (own > QChar::Script_Common && own != script &&
        (script <= QChar::Script_Common || !isMark(c))) {
        adopted = script <= QChar::Script_Common;
        script = own;
        run.script = std::uint8_t(own);
    }
    const std::uint8_t shaped = shapedScript(script);
    const std::uint8_t kind = kindOf(char16_t(c));
    if (adopted && run.open && kind == run.kind)
        run.shaped = shaped;
    if (adopted)
        run.open = false;
    const bool begins = position == 0 || kind >= OneCharacterItem || run.kind >= OneCharacterItem ||
                        kind != run.kind || shaped != run.shaped;
    if (begins) {
        run.start = position;
        run.shaped = shaped;
        run.kind = kind;
        return true;
    }
    return (position - run.start) % LongestItem == 0;
}

// Takes the characters of text from from to to into the run; text starts at
// offset in the paragraph. Notes where items begin, if asked.
void scan(ParagraphLines::Run &run, const QString &text, int from, int to, int offset,
          std::vector<int> *itemStarts)
{
    for (int i = from; i < to; ++i) {
        const QChar c = text.at(i);
        char32_t code = c.unicode();
        const bool pair =
            c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (pair)
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
        if (take(run, offset + i, code) && itemStarts)
            itemStarts->push_back(i);
        // Both halves of a pair have the character's script; an item may
        // still be cut between them when it grows too long.
        if (pair && ++i < to && (offset + i - run.start) % LongestItem == 0 && itemStarts)
            itemStarts->push_back(i);
    }
}

} // namespace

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
    const Line from = m_lines.back();
    for (int size = Stretch;; size *= 2) {
        const int take = std::min(size, m_length - from.start);
        const bool last = from.start + take >= m_length;
        const std::vector<Line> lines = trustedLines(m_source(from.start, take), from, last);
        if (lines.empty() && !last)
            continue;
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
        return;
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

// The run as it stands before a place, read back from it: from the last
// letter of a script of its own that is not a mark, which gives the script
// every character after it takes, on to where one of Qt's items begins
// after it, which gives the start. A run that goes back to the start of the
// paragraph is read from there.
bool ParagraphLines::runBefore(int at, Run &run) const
{
    for (int back = RunBack;; back *= 4) {
        const int from = std::max(0, at - back);
        const QString text = m_source(from, at - from);
        if (from == 0) {
            run = Run{};
            scan(run, text, 0, int(text.size()), 0, nullptr);
            return true;
        }
        for (int i = 0; i < int(text.size()); ++i) {
            const QChar c = text.at(i);
            char32_t code = c.unicode();
            const bool pair =
                c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
            if (pair)
                code = QChar::surrogateToUcs4(c, text.at(i + 1));
            const auto own = QChar::script(code);
            if (own > QChar::Script_Common && !isMark(code)) {
                // Where the item began is not known until one begins after.
                Run found{-1, std::uint8_t(own), shapedScript(own), kindOf(char16_t(code)), false};
                scan(found, text, i + (pair ? 2 : 1), int(text.size()), from, nullptr);
                if (found.start >= 0) {
                    run = found;
                    return true;
                }
                break;
            }
            if (pair)
                ++i;
        }
        if (back > LongestRunBack)
            return false;
    }
}

std::vector<ParagraphLines::Line> ParagraphLines::chain(const Line &first, int until,
                                                        bool *end) const
{
    std::vector<Line> lines;
    Line from = first;
    *end = false;
    for (int size = Stretch; from.start < until;) {
        const int take = std::min(size, m_length - from.start);
        const bool last = from.start + take >= m_length;
        const std::vector<Line> found = trustedLines(m_source(from.start, take), from, last);
        if (found.empty() && !last) {
            size *= 2;
            continue;
        }
        lines.insert(lines.end(), found.begin(), found.end());
        if (last || found.empty()) {
            *end = true;
            break;
        }
        from = found.back();
        size = Stretch;
    }
    return lines;
}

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
        Run run;
        if (!runBefore(a, run))
            return std::nullopt;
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

// A text that repeats itself from some line on wraps into lines that repeat
// with it: where two lines start with the same text after them and in the
// same place of their runs, the lines after the first repeat every so many
// lines, as far as the text goes on repeating. Gives the start of a line
// well before a place far on, and its number. The repeat is looked for
// once after each change.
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
    line.run.start += repeats * repeat.shift;
    return line;
}

void ParagraphLines::findRepeatOfText()
{
    constexpr std::size_t Lines = 128;
    constexpr int Compared = 4096;
    while (!m_complete && m_lines.size() < 2 * Lines)
        wrapStep();
    if (m_complete)
        return;
    const std::size_t last = m_lines.size() - 1;
    const Line &later = m_lines[last];
    const QString ahead = m_source(later.start, Compared);
    for (std::size_t j = last - 1; j + Lines > last; --j) {
        const Line &earlier = m_lines[j];
        const int shift = later.start - earlier.start;
        if (earlier.start - earlier.run.start != later.start - later.run.start)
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
                          Stretch + 2 * longest};
        return;
    }
}

// The lines from a little before a place far on to the end of the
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
    for (int size = stretch;;) {
        const int take = std::min(size, length - from.start);
        const bool last = from.start + take >= length;
        const std::vector<Line> lines = trustedLines(text(from.start, take), from, last);
        if (lines.empty() && !last) {
            // One line longer than the stretch.
            size *= 2;
            continue;
        }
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
        size = stretch;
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
