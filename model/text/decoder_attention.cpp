/*
 * Runs the decoder's grouped-query attention: x is projected to queries, keys and values, and
 * rotary positions are applied counting from the cache's offset. The new keys and values are then
 * appended to the cache in heads-first layout, and attention runs over every cached position
 * before the output projection. Without a cache, attention reads keys and values straight from the
 * projections. kQueryBlockRows controls how the prompt's query rows are split into tasks, and
 * headsFirst converts layouts for the cache.
 */
#include "model/text/decoder_attention.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "model/nn/attention.h"
#include "model/nn/ops.h"

namespace qv::model {
namespace {

// Query rows per attention task over the prompt: keeps ten heads' work spread over the pool.
constexpr std::int64_t kQueryBlockRows = 128;

// [B, L, heads·d] → [B, heads, L, d], the layout the cache stores.
Tensor headsFirst(const Tensor& x, std::int64_t heads, std::int64_t d) {
    // Each d-wide head vector is moved as one block: with L = 2 and 2 heads, (l = 1, h = 0) at
    // source offset (1·2 + 0)·d = 2d lands at destination offset (0·2 + 1)·d = d.
    const std::int64_t batch = x.dim(0), length = x.dim(1);
    Tensor out = Tensor::floats({batch, heads, length, d});
    const float* src = x.data<float>();
    float* dst = out.mutableData<float>();
    for (std::int64_t b = 0; b < batch; ++b)
        for (std::int64_t l = 0; l < length; ++l)
            for (std::int64_t h = 0; h < heads; ++h)
                std::copy_n(src + ((b * length + l) * heads + h) * d, d,
                            dst + ((b * heads + h) * length + l) * d);
    return out;
}

}  // namespace

// Keys and values are numKeyValueHeads·headDim wide, narrower than the queries when there are
// fewer key-value heads; a head width of 128 gives a scale of 1/√128 ≈ 0.0884.
DeepseekLlamaAttention::DeepseekLlamaAttention(const TessalySVGModelConfig::TextConfig& c)
    : nHeads_(c.numAttentionHeads),
      nKVHeads_(c.numKeyValueHeads),
      headDim_(c.headDim()),
      scale_(1.0f / std::sqrt(float(c.headDim()))),
      ropeBase_(c.ropeTheta),
      ropeTraditional_(c.ropeTraditional),
      qProj_(c.hiddenSize, c.numAttentionHeads * c.headDim(), c.attentionBias),
      kProj_(c.hiddenSize, c.numKeyValueHeads * c.headDim(), c.attentionBias),
      vProj_(c.hiddenSize, c.numKeyValueHeads * c.headDim(), c.attentionBias),
      oProj_(c.numAttentionHeads * c.headDim(), c.hiddenSize, c.attentionBias) {}

void DeepseekLlamaAttention::visit(ModuleVisitor& v, const std::string& path) {
    qProj_.visit(v, childPath(path, "q_proj"));
    kProj_.visit(v, childPath(path, "k_proj"));
    vProj_.visit(v, childPath(path, "v_proj"));
    oProj_.visit(v, childPath(path, "o_proj"));
}

Tensor DeepseekLlamaAttention::operator()(const Tensor& x, TessalySVGKVCache* cache) const {
    if (x.rank() != 3)
        throw std::invalid_argument("Decoder attention expects [B, L, hidden], got " + shapeText(x.shape()));
    const std::int64_t batch = x.dim(0), length = x.dim(1), d = headDim_;
    // The offset is the number of positions already cached, so the first new token after a
    // 10-token prompt gets rotary position 10.
    const std::int64_t offset = cache ? cache->offset() : 0;
    auto projected = applyAll({&qProj_, &kProj_, &vProj_}, x);
    Tensor &q = projected[0], &k = projected[1], &v = projected[2];
    for (std::int64_t b = 0; b < batch; ++b) {
        // Rotation happens before the keys are stored, so cached keys already carry their
        // positions and are never rotated again; each batch row is length·heads vectors of width
        // d.
        ops::rope(q.mutableData<float>() + b * length * nHeads_ * d, length * nHeads_, d, nHeads_, offset,
                  ropeBase_, ropeTraditional_);
        ops::rope(k.mutableData<float>() + b * length * nKVHeads_ * d, length * nKVHeads_, d, nKVHeads_,
                  offset, ropeBase_, ropeTraditional_);
    }
    AttentionShape shape{batch, nHeads_, nKVHeads_, length, length, d};
    // The views are (data, batch stride, head stride, row stride) over the [B, L, kvHeads·d]
    // projections.
    HeadsView keys{k.data<float>(), length * nKVHeads_ * d, d, nKVHeads_ * d};
    HeadsView values{v.data<float>(), length * nKVHeads_ * d, d, nKVHeads_ * d};
    AttentionOptions options;
    if (cache) {
        // After the update, keys and values point into the cache's buffers, including any shared
        // prefix, and keyRows becomes the full cached length, so the new queries see every earlier
        // position.
        const auto stored = cache->updateAndFetch(headsFirst(k, nKVHeads_, d), headsFirst(v, nKVHeads_, d));
        keys = stored.keys;
        values = stored.values;
        options.shared = stored.shared;
        shape.keyRows = stored.length;
    }
    Tensor o = Tensor::floats({batch, length, nHeads_ * d});
    options.scale = scale_;
    // A single new token may see every cached position, so it needs no mask; two or more need the
    // causal mask among themselves.
    options.causal = length >= 2;
    options.queryBlockRows = kQueryBlockRows;
    attention(shape, {q.data<float>(), length * nHeads_ * d, d, nHeads_ * d}, keys, values,
              {o.mutableData<float>(), length * nHeads_ * d, d, nHeads_ * d}, options);
    return oProj_(o);
}

}  // namespace qv::model
