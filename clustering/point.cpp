/*
 * Formats one coordinate as text; doubles go through std::to_chars in fixed notation, so no
 * exponent form appears.
 */
#include "clustering/point.h"

#include <charconv>
#include <string>

#include "clustering/failure.h"

namespace qv::clustering {

std::string number_format(int32_t value, std::optional<uint32_t>) {
    return std::to_string(value);
}

std::string number_format(double value, std::optional<uint32_t> precision) {
    if (precision && *precision > 65535)
        fail("Formatting argument out of range");
    // The largest double has 309 integer digits in fixed form, so 400 characters plus the
    // requested decimals hold any result.
    std::string text(400 + (precision ? *precision : 0), '\0');
    const auto result =
        precision ? std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed,
                                  int(*precision))
                  : std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    text.resize(size_t(result.ptr - text.data()));
    // Trimming needs a '.', so an integer's own zeros stay: precision 2 turns 1.50 into 1.5 and
    // 2.00 into 2.
    if (precision && *precision > 0 && text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    return text;
}

}  // namespace qv::clustering
