/*
 * Answers screen questions from the current device profile, which each call reads afresh.
 */
#include "platform/foundation/Screen.h"

#include "platform/foundation/Device.h"

namespace platform {

Rect Screen::bounds() { return {Point{0, 0}, Device::current().screenSize}; }

double Screen::scale()
{
    const DeviceProfile& p = Device::current();
    return p.reportsScale ? p.scale : 1.0;
}

bool Screen::reportsScale() { return Device::current().reportsScale; }

}  // namespace platform
