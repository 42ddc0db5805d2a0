#pragma once
// The process's memory figures a decode reports and the release of freed buffers after
// large work. Peak memory is the process's resident high-water mark, which is
// process-wide: two decodes at once in one process share it.

namespace qv::model::memory {

// Hands freed heap pages back to the system, so the next large allocation starts clean.
void releaseBufferCache();
// Restarts the resident high-water mark from the current resident size.
void resetPeakMemory();
// The resident high-water mark in units of 2^30 bytes, rounded to 4 decimals; 0 when the
// system does not report it.
double peakMemoryGB();

}  // namespace qv::model::memory
