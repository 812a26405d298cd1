#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <random>

// libFuzzer's own byte mutator, callable from a custom mutator.
extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

// Helpers for the custom mutators. Both readers keep their interesting part behind a zlib stream and
// checksums, where plain byte mutation almost never reaches, so the mutators unpack (with the PNG test
// support's zlib helpers), mutate and repack.
namespace FuzzSupport {

using Random = std::minstd_rand;

// libFuzzer's byte mutation of `bytes`, which may grow up to `maxSize`.
QByteArray mutate(QByteArray bytes, size_t maxSize);

// Copies `bytes` into the fuzzer's buffer. Returns the new size, or 0 when they do not fit.
size_t toFuzzer(const QByteArray &bytes, uint8_t *data, size_t maxSize);

} // namespace FuzzSupport
