#pragma once
// Whether the desktop asks for reduced motion: its interface effects are switched off. Views then
// fade instead of sliding and leave decorative animations out.

namespace qv::app {

bool prefersReducedMotion();

}  // namespace qv::app
