/*
 * Fills a buffer from getrandom until every requested byte is in, then writes it as lower-case
 * hex, two digits per byte.
 */
#include "services/bridge/random_ids.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <vector>

namespace qv::RandomIds {

std::string randomHex(std::size_t bytes) {
    std::vector<std::uint8_t> random(bytes);
    std::size_t filled = 0;
    while (filled < bytes) {
        const ssize_t got = ::getrandom(random.data() + filled, bytes - filled, 0);
        if (got < 0) {
            // A read cut short by a signal is retried; any other failure throws rather than return
            // fewer random bytes.
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "Could not read random bytes");
        }
        filled += std::size_t(got);
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes * 2);
    for (const std::uint8_t byte : random) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

}  // namespace qv::RandomIds
