#include "vec/svgdoc/document_builder.h"

namespace qv::svgdoc {

void DocumentBuilder::buildText(const SourceElement&, const ComputedStyle&, std::vector<Node>&, Mode) {}

}  // namespace qv::svgdoc
