#pragma once
// How urgently a spoken status message interrupts: the accessibility service's three levels, by
// their numbers. The view model picks one for each message; the announcer in the views posts it.

namespace qv::app {

enum class AnnouncementPriority { low = 10, medium = 50, high = 90 };

}  // namespace qv::app
