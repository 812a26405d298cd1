#include "pixel_buffers.h"

#include <QtGlobal>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <utility>

#if defined(Q_OS_UNIX)
#include <sys/mman.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <malloc.h>
#endif

namespace {

// Each block starts with its mapped size (0 for heap blocks); the caller's bytes follow the header.
constexpr size_t headerBytes = 64;

size_t &mappedSizeOf(unsigned char *base)
{
    return *reinterpret_cast<size_t *>(base);
}

// The Windows C runtime has no aligned_alloc: its aligned blocks come from, and go back to, functions of
// their own.
void *alignedAlloc(size_t alignment, size_t bytes)
{
#if defined(Q_OS_WIN)
    return _aligned_malloc(bytes, alignment);
#else
    return std::aligned_alloc(alignment, bytes);
#endif
}

void alignedFree(void *block)
{
#if defined(Q_OS_WIN)
    _aligned_free(block);
#else
    std::free(block);
#endif
}

unsigned char *fromHeap(size_t bytes)
{
    if (bytes > size_t(-1) - headerBytes)
        return nullptr;
    // aligned_alloc wants a multiple of the alignment.
    const size_t total = (bytes + headerBytes + headerBytes - 1) / headerBytes * headerBytes;
    auto *base = static_cast<unsigned char *>(alignedAlloc(headerBytes, total));
    if (base)
        mappedSizeOf(base) = 0;
    return base;
}

#if defined(Q_OS_UNIX)

// Smaller images come from the heap: a mapping each would waste more than it saves.
constexpr size_t mapThreshold = size_t(256) << 10;

std::atomic<size_t> mappedCount{0};
std::atomic<size_t> mappedPeak{0};

struct Pool {
    std::mutex mutex;
    unsigned char *kept = nullptr; // base of the one block held for reuse
};

Pool &pool()
{
    // Never destroyed: images may still be released while static objects are torn down.
    static Pool *instance = new Pool;
    return *instance;
}

size_t pageSize()
{
    static const size_t size = [] {
        const long page = sysconf(_SC_PAGESIZE);
        return page > 0 ? size_t(page) : size_t(4096);
    }();
    return size;
}

unsigned char *mapBlock(size_t bytes)
{
    const size_t page = pageSize();
    if (bytes > size_t(-1) - headerBytes - page)
        return nullptr;
    const size_t mapped = (bytes + headerBytes + page - 1) / page * page;
    void *base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return nullptr;
    auto *block = static_cast<unsigned char *>(base);
    mappedSizeOf(block) = mapped;
    const size_t now = ++mappedCount;
    for (size_t peak = mappedPeak.load(); now > peak && !mappedPeak.compare_exchange_weak(peak, now);) {
    }
    return block;
}

void unmapBlock(unsigned char *base)
{
    if (base) {
        munmap(base, mappedSizeOf(base));
        --mappedCount;
    }
}

size_t capacityOf(unsigned char *base)
{
    return mappedSizeOf(base) - headerBytes;
}

// The kept block, now the caller's, or null.
unsigned char *takeKept()
{
    Pool &p = pool();
    const std::lock_guard lock(p.mutex);
    return std::exchange(p.kept, nullptr);
}

#endif

} // namespace

namespace PixelBuffers {

unsigned char *acquire(size_t bytes)
{
#if defined(Q_OS_UNIX)
    if (bytes >= mapThreshold) {
        unsigned char *base = takeKept();
        if (base && capacityOf(base) < bytes) {
            // Too small to reuse: let it go first, so three charts never exist at once.
            unmapBlock(base);
            base = nullptr;
        }
        if (!base)
            base = mapBlock(bytes);
        return base ? base + headerBytes : nullptr;
    }
#endif
    unsigned char *base = fromHeap(bytes);
    return base ? base + headerBytes : nullptr;
}

void release(void *block)
{
    if (!block)
        return;
    unsigned char *base = static_cast<unsigned char *>(block) - headerBytes;
    if (mappedSizeOf(base) == 0) {
        alignedFree(base);
        return;
    }
#if defined(Q_OS_UNIX)
    Pool &p = pool();
    {
        const std::lock_guard lock(p.mutex);
        // Keep the larger of the two: it can take any chart the smaller could.
        if (!p.kept || capacityOf(p.kept) < capacityOf(base))
            std::swap(base, p.kept);
    }
    unmapBlock(base);
#endif
}

void trim()
{
#if defined(Q_OS_UNIX)
    unmapBlock(takeKept());
#endif
}

size_t keptBytes()
{
#if defined(Q_OS_UNIX)
    Pool &p = pool();
    const std::lock_guard lock(p.mutex);
    return p.kept ? capacityOf(p.kept) : 0;
#else
    return 0;
#endif
}

} // namespace PixelBuffers

size_t PixelBuffers::mappedBlocks()
{
#if defined(Q_OS_UNIX)
    return mappedCount.load();
#else
    return 0;
#endif
}

size_t PixelBuffers::peakMappedBlocks()
{
#if defined(Q_OS_UNIX)
    return mappedPeak.load();
#else
    return 0;
#endif
}

void PixelBuffers::resetPeak()
{
#if defined(Q_OS_UNIX)
    mappedPeak.store(mappedCount.load());
#endif
}
