#include "CaretSteps.h"

#include <QTextLayout>

#include <algorithm>

namespace platform::caret {

namespace {

// Qt's rules look at a few characters on either side of a place, except
// that a word or a run of spaces may be long, in which case the stretch
// grows until it holds the answer.
constexpr int Context = 64;
constexpr qsizetype FirstStretch = 256;

QTextLayout::CursorMode modeOf(Step step)
{
    return step == Step::Word ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
}

Stretch of(QStringView line)
{
    return [line](int start, int count) { return line.sliced(start, count).toString(); };
}

} // namespace

int next(const Stretch &line, int length, int position, Step step)
{
    if (position >= length)
        return position;
    const int start = std::max(0, position - Context);
    for (qsizetype stretch = FirstStretch;; stretch *= 4) {
        const int end = int(std::min<qsizetype>(length, position + stretch));
        const QTextLayout layout(line(start, end - start));
        const int found = start + layout.nextCursorPosition(position - start, modeOf(step));
        if (found < end || end == length)
            return found;
    }
}

int previous(const Stretch &line, int length, int position, Step step)
{
    if (position <= 0)
        return position;
    const int end = std::min(length, position + Context);
    for (qsizetype stretch = FirstStretch;; stretch *= 4) {
        const int start = int(std::max<qsizetype>(0, position - stretch));
        const QTextLayout layout(line(start, end - start));
        const int found = start + layout.previousCursorPosition(position - start, modeOf(step));
        if (found > start || start == 0)
            return found;
    }
}

int next(QStringView line, int position, Step step)
{
    return next(of(line), int(line.size()), position, step);
}

int previous(QStringView line, int position, Step step)
{
    return previous(of(line), int(line.size()), position, step);
}

} // namespace platform::caret
