/*
 * Owns and views tensor storage. zeros allocates a zeroed, padded buffer, from the heap below
 * kMappedBufferBytes and from an anonymous mapping above it, while wrap adopts bytes another owner
 * keeps alive and leaves them read-only. reshaped and leadingRange copy the tensor and change only
 * shape, count and data pointer, so they share storage and the writable flag. clone, toFloat32 and
 * toBFloat16 make owned copies, the last two through floatAt.
 */
#include "model/tensor/tensor.h"

#include <sys/mman.h>

#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

namespace qv::model {
namespace {

// Decodes an IEEE half: exponent 0 is zero or subnormal (mantissa·2⁻²⁴), 31 is infinity or NaN,
// and otherwise the implicit leading bit is restored; 0x3C00 has exponent 15 and mantissa 0,
// giving 1024·2^(15−25) = 1.
float halfToFloat(std::uint16_t h) {
    const int exponent = (h >> 10) & 0x1f, mantissa = h & 0x3ff;
    const float sign = (h & 0x8000) ? -1.0f : 1.0f;
    if (exponent == 0)
        return sign * std::ldexp(float(mantissa), -24);
    if (exponent == 31)
        return mantissa ? NAN : sign * INFINITY;
    return sign * std::ldexp(float(mantissa | 0x400), exponent - 25);
}

// From this size on a buffer is mapped on its own: the allocator maps buffers this large
// afresh anyway, and faulting fresh memory in page by page cost about 10 ms a megabyte on
// the machines we measured, several times the compute of the layer that fills it.
constexpr std::size_t kMappedBufferBytes = std::size_t(8) << 20;

std::shared_ptr<std::byte[]> heapZeros(std::size_t bytes) {
    // The trailing () value-initializes the array to zero, and the deleter matches the 64-byte
    // aligned new.
    return std::shared_ptr<std::byte[]>(new (std::align_val_t(64)) std::byte[bytes](),
                                        [](std::byte* p) { ::operator delete[](p, std::align_val_t(64)); });
}

// Fresh anonymous pages are zero. Asking for huge pages and populating them in one call
// replaces hundreds of thousands of page faults by a few hundred; kernels that know neither
// request simply fault the pages in on first use.
std::shared_ptr<std::byte[]> mappedZeros(std::size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(p, bytes, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    madvise(p, bytes, MADV_POPULATE_WRITE);
#endif
    // The deleter captures the length because munmap needs it.
    return std::shared_ptr<std::byte[]>(static_cast<std::byte*>(p), [bytes](std::byte* q) { munmap(q, bytes); });
}

}  // namespace

// An empty shape is a scalar of one element, and a zero dimension gives 0. For [2^62, 4] the count
// 2^62 exceeds INT64_MAX / 4 before the multiply, so it throws instead of wrapping.
std::int64_t shapeElements(const Shape& shape) {
    std::int64_t count = 1;
    for (std::int64_t d : shape) {
        if (d < 0)
            throw std::invalid_argument("Tensor shape " + shapeText(shape) + " has a negative dimension");
        if (d != 0 && count > INT64_MAX / d)
            throw std::invalid_argument("Tensor shape " + shapeText(shape) + " is too large");
        count *= d;
    }
    return count;
}

std::string shapeText(const Shape& shape) {
    std::string text = "[";
    for (std::size_t i = 0; i < shape.size(); ++i) text += (i ? ", " : "") + std::to_string(shape[i]);
    return text + "]";
}

Tensor Tensor::zeros(DType type, Shape shape) {
    Tensor t;
    t.dtype_ = type;
    t.numel_ = shapeElements(shape);
    t.shape_ = std::move(shape);
    // Rounded up to whole 64-byte lines so SIMD loads of the last elements stay inside.
    const std::size_t bytes = (t.byteSize() + 63) / 64 * 64 + 64;
    // The size includes one spare line beyond the round-up: a byteSize of 100 gives 128 + 64 =
    // 192, and an empty shape still gets 64 bytes, so data_ is never null and empty() reports
    // false.
    std::shared_ptr<std::byte[]> buffer = bytes >= kMappedBufferBytes ? mappedZeros(bytes) : heapZeros(bytes);
    t.data_ = buffer.get();
    // Aliasing constructor: owner_ shares the buffer's reference count under an untyped pointer,
    // so every copy of this tensor keeps the buffer alive.
    t.owner_ = std::shared_ptr<const void>(buffer, buffer.get());
    // Only zeros sets this; copies made by reshaped and leadingRange inherit it, so writes through
    // them reach the same bytes.
    t.writable_ = true;
    return t;
}

Tensor Tensor::fromFloats(Shape shape, const std::vector<float>& values) {
    Tensor t = floats(std::move(shape));
    if (static_cast<std::size_t>(t.numel()) != values.size())
        throw std::invalid_argument("Tensor::fromFloats: " + std::to_string(values.size()) +
                                    " values for shape " + shapeText(t.shape()));
    std::memcpy(t.mutableData<float>(), values.data(), values.size() * sizeof(float));
    return t;
}

// writable_ stays false, so mutableData on the result throws.
Tensor Tensor::wrap(DType type, Shape shape, const void* data, std::shared_ptr<const void> owner) {
    Tensor t;
    t.dtype_ = type;
    t.numel_ = shapeElements(shape);
    t.shape_ = std::move(shape);
    t.data_ = static_cast<const std::byte*>(data);
    t.owner_ = std::move(owner);
    return t;
}

// Negative axes count from the end: on rank 3, −1 becomes 2, while −4 stays negative and throws.
std::int64_t Tensor::dim(std::int64_t i) const {
    const std::int64_t r = rank();
    if (i < 0)
        i += r;
    if (i < 0 || i >= r)
        throw std::out_of_range("Tensor of shape " + shapeText(shape_) + " has no axis " + std::to_string(i));
    return shape_[std::size_t(i)];
}

Tensor Tensor::reshaped(Shape shape) const {
    if (shapeElements(shape) != numel_)
        throw std::invalid_argument("Cannot reshape " + shapeText(shape_) + " to " + shapeText(shape));
    Tensor t = *this;
    t.shape_ = std::move(shape);
    return t;
}

Tensor Tensor::leadingRange(std::int64_t begin, std::int64_t end) const {
    if (shape_.empty() || begin < 0 || begin > end || end > shape_[0])
        throw std::out_of_range("Range " + std::to_string(begin) + "..<" + std::to_string(end) +
                                " outside tensor of shape " + shapeText(shape_));
    Tensor t = *this;
    // inner is the element count per leading index, set to 0 when the leading dimension is 0 so
    // nothing is divided by it. For [4, 3] F32 and range 1..<3: inner 3, shape [2, 3], numel 6,
    // data advanced 12 bytes.
    const std::int64_t inner = shape_[0] ? numel_ / shape_[0] : 0;
    t.shape_[0] = end - begin;
    t.numel_ = inner * (end - begin);
    t.data_ = data_ + std::size_t(begin * inner) * elementSize(dtype_);
    return t;
}

Tensor Tensor::clone() const {
    Tensor out = zeros(dtype_, shape_);
    std::memcpy(out.writableBytes(), data_, byteSize());
    return out;
}

Tensor Tensor::toFloat32() const {
    Tensor out = floats(shape_);
    float* dst = out.mutableData<float>();
    // Goes through floatAt per element, so types other than F32, BF16 and F16 throw here.
    for (std::int64_t i = 0; i < numel_; ++i) dst[i] = floatAt(*this, i);
    return out;
}

Tensor Tensor::toBFloat16() const {
    Tensor out = zeros(DType::BF16, shape_);
    auto* dst = out.mutableData<std::uint16_t>();
    for (std::int64_t i = 0; i < numel_; ++i) dst[i] = floatToBf16(floatAt(*this, i));
    return out;
}

void* Tensor::writableBytes() {
    if (!writable_)
        throw std::logic_error("Tensor of shape " + shapeText(shape_) + " is a read-only view");
    // writable_ is set only on storage that zeros allocated, so the const_cast removes constness
    // only from owned buffers.
    return const_cast<std::byte*>(data_);
}

// Reads through memcpy so elements need not be aligned for their type. i is not checked against
// numel, so the caller keeps it in 0 ..< numel.
float floatAt(const Tensor& tensor, std::int64_t i) {
    switch (tensor.dtype()) {
        case DType::F32: {
            float v;
            std::memcpy(&v, tensor.data<std::byte>() + i * 4, 4);
            return v;
        }
        case DType::BF16: {
            std::uint16_t v;
            std::memcpy(&v, tensor.data<std::byte>() + i * 2, 2);
            return bf16ToFloat(v);
        }
        case DType::F16: {
            std::uint16_t v;
            std::memcpy(&v, tensor.data<std::byte>() + i * 2, 2);
            return halfToFloat(v);
        }
        default:
            throw std::invalid_argument("Tensor of type " + std::string(dtypeName(tensor.dtype())) +
                                        " holds no floating values");
    }
}

void requireShape(const Tensor& tensor, const Shape& expected, const std::string& what) {
    // The comparison is exact, rank included: [6] does not match [2, 3] though both hold 6
    // elements.
    if (tensor.shape() != expected)
        throw std::invalid_argument(what + ": expected shape " + shapeText(expected) + ", got " +
                                    shapeText(tensor.shape()));
}

}  // namespace qv::model
