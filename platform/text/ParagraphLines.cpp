#include "ParagraphLines.h"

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

ParagraphLines::ParagraphLines(const QFont &font, const QTextOption &option, qreal width)
    : m_font(font), m_option(option), m_width(width)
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
    m_laidOut = 0;
    m_length = length;
    findDirection(text, length);
    m_lines.assign(1, Line{0, Run{}});
    wrapUntilSettled(text, length, 0, std::numeric_limits<int>::max(), Stretch, true);
}

int ParagraphLines::lineEnd(int line) const
{
    return line + 1 < lineCount() ? lineStart(line + 1) : m_length;
}

int ParagraphLines::lineAt(int position) const
{
    const auto after = std::upper_bound(m_lines.begin(), m_lines.end(), position,
                                        [](int p, const Line &line) { return p < line.start; });
    return int(after - m_lines.begin()) - 1;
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
        }
        if (last)
            return replace(m_lines.size(), Run{});
        from = lines.back();
        size = stretch;
    }
}

int ParagraphLines::update(const Source &text, int length, int from, int removed, int added)
{
    m_laidOut = 0;
    const int delta = added - removed;
    const int changeEnd = from + removed;
    const auto moved = [&](int position) {
        if (position < from)
            return position;
        return position < changeEnd ? from : position + delta;
    };
    const std::size_t changed = std::size_t(lineAt(from));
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
    m_length = length;
    if (from <= m_strongAt) {
        const Qt::LayoutDirection was = m_option.textDirection();
        findDirection(text, length);
        if (m_option.textDirection() != was) {
            reset(text, length);
            return 0;
        }
    } else {
        m_strongAt += delta;
    }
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
    return int(first);
}

void ParagraphLines::join(const ParagraphLines &after, const Source &text)
{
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
    const int to = end < m_lines.size() ? m_lines[end].start : length;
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
        const int line = std::max(0, lineAt(cut - 1) - 1);
        if (line <= done)
            continue;
        const int reach = lineEnd(std::min(line + 3, lineCount() - 1)) - lineStart(line) + 32;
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
    const bool last = line + 1 == lineCount();
    prepare(layout, text(start, last ? length : length + 1), m_lines[std::size_t(line)].run, start);
    layout.beginLayout();
    QTextLine only = layout.createLine();
    only.setLineWidth(m_width);
    if (only.textLength() != length)
        only.setNumColumns(length, m_width);
    layout.endLayout();
}
