#pragma once

#include <cstddef>

// Memory for decoded images. Large blocks are mapped straight from the system, so a chart that is let go
// gives its memory back instead of leaving it on the heap, and one released block is kept for the next
// decode: switching charts then reuses pages already in memory rather than faulting in fresh ones.
// At most one block is ever kept, so with a chart on screen and the next one decoding no more than two
// decoded charts exist. Blocks are 64-byte aligned. Thread-safe.
namespace PixelBuffers {

// Null when the memory cannot be had.
unsigned char *acquire(size_t bytes);
// Takes a block from acquire (or null).
void release(void *block);

// Gives back the block held for reuse, if any.
void trim();
// Bytes held for reuse.
size_t keptBytes();

// Large blocks mapped now (held by images or kept for reuse), and the most that were mapped at once since
// resetPeak(): each is a decoded chart or the room for one, so this is how the two-chart bound is checked.
size_t mappedBlocks();
size_t peakMappedBlocks();
void resetPeak();

} // namespace PixelBuffers
