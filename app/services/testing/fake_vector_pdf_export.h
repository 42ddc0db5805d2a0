#pragma once
// A vector PDF export that renders nothing: it records each request and keeps its completion until
// the test finishes it, as the real export completes later on the main thread.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/services/vector_pdf_export.h"

namespace qv::app::testing {

class FakeVectorPDFExport : public VectorPDFExport {
  public:
    struct Request {
        std::string svgText;
        std::int64_t origWidth = 0;
        std::int64_t origHeight = 0;
        std::string defaultName;
    };

    std::vector<Request> requests;

    void exportVectorPDF(const std::string& svgText, std::int64_t origWidth, std::int64_t origHeight,
                         const std::string& defaultName, std::function<void(SaveResult)> completion) override {
        requests.push_back({svgText, origWidth, origHeight, defaultName});
        pending_.push_back(std::move(completion));
    }

    bool hasPending() const { return !pending_.empty(); }

    // Completes the oldest pending export with `result`.
    void finish(const SaveResult& result) {
        if (pending_.empty())
            throw std::logic_error("no vector PDF export is pending");
        auto completion = std::move(pending_.front());
        pending_.erase(pending_.begin());
        completion(result);
    }

  private:
    std::vector<std::function<void(SaveResult)>> pending_;
};

}  // namespace qv::app::testing
