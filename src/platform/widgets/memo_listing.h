#pragma once

// For the widgets library's own .cpp files: the bookkeeping of the listing (the lines of every
// memo box) for the command runner. Lines added while a command runs are held back by their
// memo box; these calls act on every memo box at once.

// Draws the lines held back so far (they belong to the listing before the command) and marks
// how many lines each memo box shows: what a cancel of the command goes back to.
void MarkListing();

// Forgets the held-back lines and removes every line drawn since the mark.
void WithdrawListing();

// Forgets the held-back lines without drawing them, which frees their memory.
void DropPendingLines();
