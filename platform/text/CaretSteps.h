#pragma once

#include <QString>
#include <QStringView>

#include <functional>

// Where the caret goes a character or a word after or before a place, as
// Qt's text layout counts them on the whole line. The layout is asked about
// a stretch around the place instead, which gives the same answer once the
// stretch reaches past the neighbouring words, so a step costs the same in
// a line of a million characters as in a line of ten.
namespace platform::caret {

enum class Step
{
    Character,
    Word
};

// The characters [start, start + count) of a line that is not held in one
// string, such as a paragraph of a document.
using Stretch = std::function<QString(int start, int count)>;

int next(QStringView line, int position, Step step);
int previous(QStringView line, int position, Step step);

// The same over a line of the given length read a stretch at a time.
int next(const Stretch &line, int length, int position, Step step);
int previous(const Stretch &line, int length, int position, Step step);

} // namespace platform::caret
