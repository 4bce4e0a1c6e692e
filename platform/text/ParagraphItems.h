#pragma once

#include "ParagraphLines.h"

#include <QString>

#include <cstdint>
#include <vector>

// Where Qt cuts a paragraph into the items it shapes, followed a character
// at a time. Letters neither kern nor join across a cut, so a stretch of a
// paragraph laid out alone breaks its lines where the whole paragraph does
// only when it is cut into the same items; the line table keeps the state
// of this cutting with each line start and follows it from there.
namespace platform::items {

// Qt's longest item: a longer run of one script is cut every this many
// characters from its start.
inline constexpr int LongestItem = 4096;

// Takes the characters of text from from to to into the run; text starts at
// offset in the paragraph. Notes where items begin, if asked.
void scan(ParagraphLines::Run &run, const QString &text, int from, int to, int offset,
          std::vector<int> *itemStarts);

// The run as it stands before a place of the paragraph, read back from it
// as far as the run goes.
ParagraphLines::Run runBefore(const ParagraphLines::Source &source, int at);

} // namespace platform::items
