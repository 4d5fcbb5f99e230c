#pragma once

#include <functional>

#include "platform/runtime/strings.h"

// The index contract of TStrings, checked on any list of lines: TStringList's own and the memo's.
// Each fills `lines` with "a", runs `settle` and adds the rest, so that a list that holds lines
// back (the memo, with `settle` drawing what it holds) has "a" shown and the later lines held,
// and an index past the shown lines is checked against the held ones too.

// Every index outside 0 .. Count() - 1 raises EListError from Strings and Delete and leaves the
// lines as they were.
void ExpectIndexOutsideTheListRaisesEListError(TStrings& lines,
                                               const std::function<void()>& settle);

// The last index is inside: read and deleted like any other.
void ExpectIndexUpToCountLessOneIsReadAndDeleted(TStrings& lines,
                                                 const std::function<void()>& settle);
