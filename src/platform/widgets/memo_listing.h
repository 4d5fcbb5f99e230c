#pragma once

// For the widgets library's own .cpp files: the bookkeeping of the listing (the lines of every
// memo box) for the command runner. These calls act on every memo box at once.

// Draws the held lines (they belong to the listing before the command) and marks how many lines
// each memo box shows: what a cancel of the command goes back to.
void MarkListing();

// In every memo box that lines were drawn into since the mark, puts the caret at the end of the
// text and scrolls it into view, as a box that appends lines at its end does.
void ShowListingEnds();

// Forgets the held lines and removes every line drawn since the mark.
void WithdrawListing();

// Forgets the held lines without drawing them, which frees their memory.
void DropHeldLines();
