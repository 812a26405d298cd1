#pragma once

#include <cstddef>
#include <cstdint>

// Structure-aware mutation of a PNG file: besides plain byte mutation it repairs the chunk CRCs, mutates
// the pixel rows behind the zlib stream and repacks them, rewrites the header to fit the data, and adds,
// drops or moves chunks. Damage of any kind still comes through plain mutation and the seed files.
size_t mutatePng(uint8_t *data, size_t size, size_t maxSize, unsigned int seed);
