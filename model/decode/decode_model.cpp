/*
 * Throws DecodeCancelled once a stop is requested, first returning freed heap pages when a decode
 * is running.
 */
#include "model/decode/decode_model.h"

#include "model/decode/memory_housekeeping.h"

namespace qv::model {

void throwIfCancelled(const std::stop_token& stop, bool decoding) {
    if (!stop.stop_requested())
        return;
    if (decoding)
        memory::releaseBufferCache();
    throw DecodeCancelled();
}

}  // namespace qv::model
