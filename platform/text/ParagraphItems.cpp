#include "ParagraphItems.h"

#include <QChar>

#include <algorithm>

namespace platform::items {

namespace {

// How far back the start of the run of a script is looked for at first; it
// is looked for further back, four times as far each time, until it is
// found or the paragraph's start is reached. Reading tens of millions of
// characters back costs a fraction of a second, where not knowing the run
// would cost wrapping the whole paragraph.
constexpr int RunBack = 1 << 16;

using Run = ParagraphLines::Run;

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
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// The character that starts at i, and whether it takes two code units.
char32_t characterAt(const QString &text, int i, bool &pair)
{
    const QChar c = text.at(i);
    pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
    return pair ? QChar::surrogateToUcs4(c, text.at(i + 1)) : c.unicode();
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

} // namespace

// Takes the characters of text from from to to into the run; text starts at
// offset in the paragraph. Notes where items begin, if asked.
void scan(ParagraphLines::Run &run, const QString &text, int from, int to, int offset,
          std::vector<int> *itemStarts)
{
    for (int i = from; i < to; ++i) {
        bool pair = false;
        const char32_t code = characterAt(text, i, pair);
        if (take(run, offset + i, code) && itemStarts)
            itemStarts->push_back(i);
        // Both halves of a pair have the character's script; an item may
        // still be cut between them when it grows too long.
        if (pair && ++i < to && (offset + i - run.start) % LongestItem == 0 && itemStarts)
            itemStarts->push_back(i);
    }
}

// The run as it stands before a place, read back from it: from the last
// letter of a script of its own that is not a mark, which gives the script
// every character after it takes, on to where one of Qt's items begins
// after it, which gives the start. A run that goes back to the start of the
// paragraph is read from there.
ParagraphLines::Run runBefore(const ParagraphLines::Source &source, int at)
{
    for (qint64 back = RunBack;; back *= 4) {
        const int from = int(std::max<qint64>(0, at - back));
        const QString text = source(from, at - from);
        if (from == 0) {
            Run run;
            scan(run, text, 0, int(text.size()), 0, nullptr);
            return run;
        }
        for (int i = 0; i < int(text.size()); ++i) {
            bool pair = false;
            const char32_t code = characterAt(text, i, pair);
            const auto own = QChar::script(code);
            if (own > QChar::Script_Common && !isMark(code)) {
                // Where the item began is not known until one begins after.
                Run found{-1, std::uint8_t(own), shapedScript(own), kindOf(char16_t(code)), false};
                scan(found, text, i + (pair ? 2 : 1), int(text.size()), from, nullptr);
                if (found.start >= 0)
                    return found;
                break;
            }
            if (pair)
                ++i;
        }
    }
}

} // namespace platform::items
