/*
 * Wraps the Linux madvise call to give page-level advice for large buffers. AdviseLargePages asks
 * for huge pages over the whole 2 MB pages inside a buffer, and ReleasePages discards the whole 4
 * KB pages inside one. Both round the start up and the end down to a page boundary, so the advice
 * never reaches bytes outside the range. On other systems both do nothing.
 */
#include "veltrane/model/text_out.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace veltrane {

void AdviseLargePages(const void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    if (data == nullptr || bytes < 2 * kHuge)
        return;
    // Only the whole huge pages inside the buffer: the advice never reaches
    // memory that belongs to someone else.
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    // Example: data at 0x300000 with 5 MB gives begin 0x400000 and end 0x800000, which is two huge
    // pages.
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void ReleasePages(const void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_DONTNEED)
    constexpr std::uintptr_t kPage = 4096;
    if (data == nullptr)
        return;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kPage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace veltrane
