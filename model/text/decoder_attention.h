#pragma once
// The decoder's attention: grouped-query attention with one head width for queries, keys
// and values, rotary positions counted from the cache's length, and a causal mask over
// the new positions when there are two or more of them.

#include <cstdint>
#include <string>

#include "model/config/model_config.h"
#include "model/nn/layers.h"
#include "model/text/kv_cache.h"

namespace qv::model {

class DeepseekLlamaAttention {
  public:
    explicit DeepseekLlamaAttention(const TessalySVGModelConfig::TextConfig& config);
    void visit(ModuleVisitor& v, const std::string& path);

    // x [B, L, hidden] → [B, L, hidden]; with a cache the new keys and values are stored
    // after the cached ones and all of them are attended to.
    Tensor operator()(const Tensor& x, TessalySVGKVCache* cache) const;

    std::int64_t heads() const { return nHeads_; }
    std::int64_t keyValueHeads() const { return nKVHeads_; }
    std::int64_t headDim() const { return headDim_; }

  private:
    std::int64_t nHeads_, nKVHeads_, headDim_;
    float scale_, ropeBase_;
    bool ropeTraditional_;
    Linear qProj_, kProj_, vProj_, oProj_;
};

}  // namespace qv::model
