#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

namespace testing_support {

// A JPEG grown to `size` bytes in all with comment segments after its start marker: a body as
// large as its cap allows that costs a decoder no more than the picture inside.
inline std::string paddedJpeg(const std::string& jpeg, std::size_t size)
{
    std::string out = jpeg.substr(0, 2);
    std::size_t room = size > jpeg.size() ? size - jpeg.size() : 0;
    while (room >= 4) {
        const std::size_t segment = std::min<std::size_t>(room, 0xFFFF + 2);  // marker, length, text
        const std::size_t length = segment - 2;  // counts its own two bytes
        out += "\xFF\xFE";
        out += char(length >> 8);
        out += char(length & 0xFF);
        out.append(length - 2, 'p');
        room -= segment;
    }
    return out + jpeg.substr(2);
}

}  // namespace testing_support
