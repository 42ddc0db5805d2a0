#pragma once

// The call frame every qv_vec_ work function runs in: output and input checks,
// handing results over as library-owned memory, and the guard that keeps any
// exception from crossing the C boundary.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "vec/include/quorvel_vec.h"

namespace qv::vec {

// Thrown by a function's checks or work to fail the call with status 1 and this message.
// Any other exception reaching the guard is an internal failure (status 2).
class FfiFailure {
  public:
    explicit FfiFailure(std::string message) : message_(std::move(message)) {}
    const std::string& message() const noexcept { return message_; }

  private:
    std::string message_;
};

// Copies `first` followed by `second` into a new library-owned string, every NUL byte
// turned into a space, and stores it through out_err. Nothing happens when out_err is null.
void ffi_set_error(char** out_err, std::string_view first, std::string_view second = {}) noexcept;

// Runs `body` inside the frame of the function `function_name`: clears out_err, then
// reports an FfiFailure as status 1 and anything else as status 2 with
// "Unexpected panic inside <function_name>". The body writes its outputs last.
template <class Body>
int32_t ffi_guard(const char* function_name, char** out_err, Body&& body) noexcept {
    if (out_err != nullptr)
        *out_err = nullptr;
    try {
        std::forward<Body>(body)();
        return QV_VEC_STATUS_OK;
    } catch (const FfiFailure& failure) {
        ffi_set_error(out_err, failure.message());
        return QV_VEC_STATUS_FAILURE;
    } catch (...) {
        ffi_set_error(out_err, "Unexpected panic inside ", function_name);
        return QV_VEC_STATUS_INTERNAL;
    }
}

// Fails the call with `message` unless `condition` holds.
void fail_unless(bool condition, std::string_view message);

// The description of the first fault when `bytes` are not valid UTF-8, nothing otherwise.
std::optional<std::string> describe_utf8_fault(std::string_view bytes);

// A required input text: fails when null ("Null pointer passed for <name>") or not UTF-8.
std::string_view require_text(const char* text, std::string_view argument_name);

// An input text that may be absent (null): fails only when given and not UTF-8.
std::optional<std::string_view> optional_text(const char* text, std::string_view argument_name);

// A NUL-terminated text in library-owned memory, released unless handed over.
class OwnedText {
  public:
    OwnedText() = default;
    explicit OwnedText(char* text) noexcept : text_(text) {}
    OwnedText(OwnedText&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
    OwnedText& operator=(OwnedText&& other) noexcept;
    ~OwnedText();
    char* release() noexcept { return std::exchange(text_, nullptr); }
    const char* get() const noexcept { return text_; }

  private:
    char* text_ = nullptr;
};

// Turns a finished text result into an owned C string. A NUL byte inside fails the call
// with `nul_message_prefix` followed by "nul byte found in provided data at position: N".
OwnedText finish_text(std::string_view text, std::string_view nul_message_prefix);

// finish_text, then stores the text through `out`.
void hand_over_text(std::string_view text, char** out, std::string_view nul_message_prefix);

// A byte result in library-owned memory whose allocation is exactly its length.
class OwnedBytes {
  public:
    OwnedBytes() = default;
    explicit OwnedBytes(size_t size);  // uninitialised bytes; throws std::bad_alloc
    static OwnedBytes copy_of(std::span<const uint8_t> bytes);
    OwnedBytes(OwnedBytes&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    OwnedBytes& operator=(OwnedBytes&& other) noexcept;
    ~OwnedBytes();

    uint8_t* data() noexcept { return data_; }
    size_t size() const noexcept { return size_; }
    // Gives up ownership; an empty result yields the zero-length placeholder.
    uint8_t* release() noexcept;

  private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// The non-null pointer handed out for byte results of length 0; never read or freed.
uint8_t* zero_length_placeholder() noexcept;

// Stores the buffer and its length through the two outputs.
void hand_over_bytes(OwnedBytes bytes, uint8_t** out, size_t* out_len) noexcept;

}  // namespace qv::vec
