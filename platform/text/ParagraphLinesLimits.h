#pragma once

#include <cstddef>

// How much the line table lays out at a time and how far it looks, shared
// by the parts of it that wrap on, look far on and find lines again.
namespace platform::wrapping {

// How much text a stretch lays out, and how many of its last lines are not
// taken, since the text cut off after them could have moved their ends.
inline constexpr int Stretch = 1000;
inline constexpr int UntrustedLines = 2;
// How many lines before a change are laid out again: a change in the first
// word of a line can pull that word back onto the line before.
inline constexpr std::size_t LinesBeforeChange = 2;
// A place at most this far after the lines known is reached by wrapping on
// to it; one further on, by finding the lines there on their own.
inline constexpr int WrapOnTo = 32768;
// How far back from such a place the lines are looked for, at first.
inline constexpr int IslandBack = 4000;
// The lines found on their own go on to the end of the paragraph, which
// must therefore be at most this far away.
inline constexpr int IslandTail = 1 << 20;

} // namespace platform::wrapping
