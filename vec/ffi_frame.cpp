/*
 * Implements the call frame's helpers: UTF-8 checks for input texts, error messages, and owners
 * for malloc'd text and byte results. Inputs pass through require_text or optional_text, which run
 * describe_utf8_fault. Results are built in OwnedText or OwnedBytes and are released into the
 * caller's pointers only by hand_over_text or hand_over_bytes. While still owned, every buffer
 * here is freed with std::free.
 */
#include "vec/ffi_frame.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace qv::vec {
namespace {

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Second-byte range allowed after a lead byte, which rules out overlong forms,
// surrogates and code points above U+10FFFF.
bool second_byte_allowed(unsigned char lead, unsigned char second) {
    switch (lead) {
        // E0 needs A0..BF because E0 80..9F would encode code points below U+0800 in three bytes;
        // ED stops at 9F because A0..BF would give the surrogates U+D800..U+DFFF.
        case 0xE0:
            return second >= 0xA0 && second <= 0xBF;
        case 0xED:
            return second >= 0x80 && second <= 0x9F;
        // Below F0 90 the four-byte form would be overlong (under U+10000), and F4 8F is the last
        // prefix that stays at or under U+10FFFF.
        case 0xF0:
            return second >= 0x90 && second <= 0xBF;
        case 0xF4:
            return second >= 0x80 && second <= 0x8F;
        default:
            return is_continuation(second);
    }
}

// Width 0 marks a byte that cannot start a sequence: a stray continuation byte 0x80..0xBF, C0 and
// C1 (which only make overlong two-byte forms), and F5..FF.
size_t sequence_width(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

std::string invalid_sequence(size_t length, size_t index) {
    return "invalid utf-8 sequence of " + std::to_string(length) + " bytes from index " +
           std::to_string(index);
}

std::string incomplete_sequence(size_t index) {
    return "incomplete utf-8 byte sequence from index " + std::to_string(index);
}

char* allocate_text(size_t length) {
    // One extra byte holds the terminating NUL; a failed allocation throws std::bad_alloc, which
    // ffi_guard reports as status 2.
    auto* text = static_cast<char*>(std::malloc(length + 1));
    if (text == nullptr)
        throw std::bad_alloc();
    return text;
}

}  // namespace

void ffi_set_error(char** out_err, std::string_view first, std::string_view second) noexcept {
    if (out_err == nullptr)
        return;
    const size_t length = first.size() + second.size();
    // Allocates directly rather than through allocate_text because this function is noexcept; on
    // failure out_err keeps its value, which is null when called from ffi_guard.
    auto* text = static_cast<char*>(std::malloc(length + 1));
    if (text == nullptr)
        return;
    std::copy_n(second.data(), second.size(), std::copy_n(first.data(), first.size(), text));
    // NUL bytes become spaces so a C reader sees the whole message instead of stopping early.
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '\0')
            text[i] = ' ';
    }
    text[length] = '\0';
    *out_err = text;
}

void fail_unless(bool condition, std::string_view message) {
    if (!condition)
        throw FfiFailure(std::string(message));
}

std::optional<std::string> describe_utf8_fault(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    size_t index = 0;
    while (index < size) {
        const unsigned char lead = data[index];
        const size_t width = sequence_width(lead);
        if (width == 1) {
            ++index;
            continue;
        }
        if (width == 0)
            return invalid_sequence(1, index);
        // The fault's length is the number of bytes that still looked like a valid start.
        for (size_t offset = 1; offset < width; ++offset) {
            // For example C3 41 reports an invalid sequence of 1 bytes, E2 82 41 one of 2 bytes,
            // and E2 82 at the very end an incomplete sequence, each counted from the lead byte's
            // index.
            if (index + offset >= size)
                return incomplete_sequence(index);
            const unsigned char next = data[index + offset];
            const bool allowed = offset == 1 ? second_byte_allowed(lead, next) : is_continuation(next);
            if (!allowed)
                return invalid_sequence(offset, index);
        }
        index += width;
    }
    return std::nullopt;
}

std::string_view require_text(const char* text, std::string_view argument_name) {
    if (text == nullptr)
        throw FfiFailure("Null pointer passed for " + std::string(argument_name));
    return *optional_text(text, argument_name);
}

std::optional<std::string_view> optional_text(const char* text, std::string_view argument_name) {
    if (text == nullptr)
        return std::nullopt;
    // The view ends at the first NUL, so an input can never carry an embedded NUL byte.
    const std::string_view bytes(text);
    if (auto fault = describe_utf8_fault(bytes)) {
        throw FfiFailure("Invalid UTF-8 in " + std::string(argument_name) + ": " + *fault);
    }
    return bytes;
}

OwnedText& OwnedText::operator=(OwnedText&& other) noexcept {
    if (this != &other) {
        std::free(text_);
        text_ = std::exchange(other.text_, nullptr);
    }
    return *this;
}

OwnedText::~OwnedText() {
    std::free(text_);
}

OwnedText finish_text(std::string_view text, std::string_view nul_message_prefix) {
    // A NUL inside would silently cut the C string short for the caller, so the call fails with
    // its position instead.
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
        throw FfiFailure(std::string(nul_message_prefix) +
                         "nul byte found in provided data at position: " + std::to_string(nul));
    }
    char* copy = allocate_text(text.size());
    std::copy_n(text.data(), text.size(), copy);
    copy[text.size()] = '\0';
    return OwnedText(copy);
}

void hand_over_text(std::string_view text, char** out, std::string_view nul_message_prefix) {
    *out = finish_text(text, nul_message_prefix).release();
}

OwnedBytes::OwnedBytes(size_t size) : size_(size) {
    // A zero size keeps data_ null without calling malloc; release later substitutes the
    // placeholder.
    if (size == 0)
        return;
    data_ = static_cast<uint8_t*>(std::malloc(size));
    if (data_ == nullptr)
        throw std::bad_alloc();
}

OwnedBytes OwnedBytes::copy_of(std::span<const uint8_t> bytes) {
    OwnedBytes copy(bytes.size());
    std::copy_n(bytes.data(), bytes.size(), copy.data());
    return copy;
}

OwnedBytes& OwnedBytes::operator=(OwnedBytes&& other) noexcept {
    if (this != &other) {
        std::free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

OwnedBytes::~OwnedBytes() {
    std::free(data_);
}

uint8_t* OwnedBytes::release() noexcept {
    size_ = 0;
    uint8_t* data = std::exchange(data_, nullptr);
    // Empty buffers return the placeholder, so a caller never receives null on success.
    return data != nullptr ? data : zero_length_placeholder();
}

uint8_t* zero_length_placeholder() noexcept {
    static uint8_t placeholder = 0;
    return &placeholder;
}

void hand_over_bytes(OwnedBytes bytes, uint8_t** out, size_t* out_len) noexcept {
    // The size is read first because release resets size_ to 0.
    const size_t size = bytes.size();
    *out = bytes.release();
    *out_len = size;
}

}  // namespace qv::vec
