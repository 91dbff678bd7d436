// The property-list reader: any bytes give a value or null, never a crash; a dictionary or
// array that was read is written and read back to the same value.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/foundation/PropertyList.h"

using platform::PropertyList;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const json value = PropertyList::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value.is_array() && !value.is_object())
        return 0;
    // "" is the answer for a value with no written form (a non-finite real, a text with NUL).
    const std::string xml = PropertyList::toXml(value);
    if (xml.empty())
        return 0;
    if (PropertyList::parse(xml) != value)
        std::abort();
    return 0;
}
