#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// PNG files made byte by byte, for pictures no well-behaved encoder writes: huge sides in a few
// kilobytes, image data past the picture's end, chunks that inflate to megabytes, uncompressed data.
namespace testing_support {

// One chunk: length (as claimed), type, data, checksum over type and data.
std::string pngChunk(const std::string& type, const std::string& data, std::uint32_t claimedLength);
std::string pngChunk(const std::string& type, const std::string& data);
// Rewrites the sides in a PNG's header (and the header's checksum).
void setPngSides(std::string& png, std::uint32_t width, std::uint32_t height);

// All pixels zero, compressed as tightly as zlib can: 6000 x 6000 takes about 100 KB.
std::string flatPng(std::uint32_t width, std::uint32_t height, bool alpha);
// Declares 1 x 1 (RGBA), and its one data chunk inflates to `zeroBytes` zeros.
std::string pngBomb(std::size_t zeroBytes);
// A 16 x 16 RGBA picture, all zero, with `count` copies of a compressed chunk before its data:
// "zTXt" or "iTXt" (a text) or "iCCP" (a colour profile whose header declares its length), each
// inflating to `inflated` bytes (at least 132), mostly the letter A (a text of zeros would be
// kept as an empty one).
std::string pngWithCompressedChunks(const std::string& type, int count, std::uint32_t inflated);
// Declares width x height RGBA, all zero; its data stream goes on past the rows with `extraZeros`
// more zeros (a gigabyte takes about a megabyte) and then ends, or with `ended` false stops there
// with no end, as if the rest were never sent.
std::string pngWithZerosPastRows(std::uint32_t width, std::uint32_t height, std::uint64_t extraZeros, bool ended);
// An 8-bit RGBA PNG of the given pixels (R, G, B, A bytes, row by row), Adam7-interlaced or not.
std::string rgbaPng(std::uint32_t width, std::uint32_t height, const std::string& rgba, bool interlaced);
// All pixels zero, its data stored uncompressed: the largest data an encoder writes.
std::string storedPng(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType, bool interlaced);

}  // namespace testing_support
