#pragma once

#include "reader/poem_match.h"

struct Reading;

// The reader's query to the poem index: every character read, the one chosen first and then the rest of
// its alternatives, in lines as read.
QList<PoemQueryLine> poemQuery(const Reading &reading);
