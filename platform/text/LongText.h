#pragma once

// When the text fields stop leaving a text to Qt and edit it themselves.
namespace platform::longtext {

// Up to this many characters in a line of the single-line field, or in one
// paragraph of the memo, Qt lays the text out, draws and edits it well
// under a millisecond a key, and is left to do everything. A longer one
// would cost Qt a layout of all of it on every key.
inline constexpr int LongestQtLaysOut = 8192;

// Up to this many characters in a paragraph of the memo, typing and erasing
// a character are done the way Qt's field does them, each of which then
// lays the paragraph out once to place the caret: a millisecond or two at
// this length. Qt's undo history merges such edits into one step by
// itself; beyond this length the memo makes them in edit blocks, which
// lay out nothing, and joins them as Qt would have merged them.
inline constexpr int LongestEditedAsQtDoes = 65536;

// How many characters either side of the caret an input method is shown of
// a long text: what it may need to see, where the whole text would be
// copied on every key.
inline constexpr int InputMethodContext = 512;

} // namespace platform::longtext
