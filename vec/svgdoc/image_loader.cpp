#include "vec/svgdoc/document_builder.h"

namespace qv::svgdoc {

void DocumentBuilder::buildImage(const SourceElement&, const ComputedStyle&, std::vector<Node>&) {}

}  // namespace qv::svgdoc
