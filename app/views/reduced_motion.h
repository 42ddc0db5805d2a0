#pragma once
// Whether the desktop asks for reduced motion: GNOME's animations are off (where its settings are
// installed), or Qt's interface effects are. Views then fade instead of sliding and leave
// decorative animations out.

namespace qv::app {

bool prefersReducedMotion();

}  // namespace qv::app
