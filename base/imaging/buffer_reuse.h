#pragma once
// Image work allocates and frees buffers of megabytes many times over: every
// candidate of a conversion is rendered, resampled and scored. By default the C
// library maps each such buffer afresh and hands freed memory straight back to the
// system, so each new buffer costs a page fault for every 4 KiB it touches, which on
// virtual machines takes longer than the arithmetic done in it. A process that does
// image work calls this once, early, to keep freed buffers for the next ones.

#include <cstddef>

namespace qv::BufferReuse {

// Buffers up to this size come from the reusable heap (a 2048 x 2048 RGBA image is 16 MiB).
inline constexpr std::size_t kReusableBufferBytes = std::size_t(32) << 20;
// Freed memory beyond this is still handed back to the system.
inline constexpr std::size_t kKeptFreeBytes = std::size_t(128) << 20;

// Sets the C library's allocator up for image work; a no-op where it cannot be tuned.
void keepFreedImageBuffers();

}  // namespace qv::BufferReuse
