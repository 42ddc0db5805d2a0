#pragma once
// A row-major tensor over shared storage. Storage is either a buffer the tensor owns or
// bytes of a read-only file mapping that the tensor keeps alive, so checkpoint weights
// are used where they lie. Views (reshapes, ranges of the leading axis) share storage.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/tensor/dtype.h"

namespace qv::model {

using Shape = std::vector<std::int64_t>;

// Number of elements of a shape; throws when a dimension is negative or the product
// overflows 63 bits.
std::int64_t shapeElements(const Shape& shape);
// "[2, 3, 4]".
std::string shapeText(const Shape& shape);

class Tensor {
  public:
    Tensor() = default;

    // A zero-filled tensor with storage of its own.
    static Tensor zeros(DType type, Shape shape);
    // Convenience for the 32-bit float activations every operation produces.
    static Tensor floats(Shape shape) { return zeros(DType::F32, std::move(shape)); }
    static Tensor fromFloats(Shape shape, const std::vector<float>& values);
    // A read-only view of bytes that `owner` keeps alive.
    static Tensor wrap(DType type, Shape shape, const void* data, std::shared_ptr<const void> owner);

    bool empty() const { return data_ == nullptr; }
    DType dtype() const { return dtype_; }
    const Shape& shape() const { return shape_; }
    std::int64_t rank() const { return std::int64_t(shape_.size()); }
    // Dimension i; negative i counts from the end.
    std::int64_t dim(std::int64_t i) const;
    std::int64_t numel() const { return numel_; }
    std::size_t byteSize() const { return std::size_t(numel_) * elementSize(dtype_); }

    template <class T>
    const T* data() const {
        return reinterpret_cast<const T*>(data_);
    }
    // Only for tensors that own their storage; throws for views of a file mapping.
    template <class T>
    T* mutableData() {
        return reinterpret_cast<T*>(writableBytes());
    }
    const void* raw() const { return data_; }

    // The same elements under another shape of equal element count.
    Tensor reshaped(Shape shape) const;
    // Elements begin ..< end of the leading axis.
    Tensor leadingRange(std::int64_t begin, std::int64_t end) const;
    // A copy with storage of its own, same type.
    Tensor clone() const;
    // A copy with storage of its own, converted to 32-bit float (F32, BF16 and F16 only).
    Tensor toFloat32() const;
    // A copy of 32-bit float values rounded to bf16 storage.
    Tensor toBFloat16() const;

  private:
    void* writableBytes();

    DType dtype_ = DType::F32;
    Shape shape_;
    std::int64_t numel_ = 0;
    std::shared_ptr<const void> owner_;
    const std::byte* data_ = nullptr;
    bool writable_ = false;
};

// Element i of a floating tensor as float (F32, BF16, F16).
float floatAt(const Tensor& tensor, std::int64_t i);

// Throws a clear shape error naming `what` unless `tensor` has exactly `expected`.
void requireShape(const Tensor& tensor, const Shape& expected, const std::string& what);

}  // namespace qv::model
