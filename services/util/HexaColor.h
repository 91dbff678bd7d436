#pragma once

#include <string_view>

#include "platform/foundation/Geometry.h"

// Colours written as six hexadecimal digits ("404856", "0xfea651").
class HexaColor {
public:
    // Opaque colour of the text; gray when it is not six digits after trimming and an optional "0X".
    static platform::Color colorWithHexString(std::string_view text);
};
