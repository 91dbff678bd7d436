/*
 * Builds PNG files byte by byte, writing each chunk with its own length, type, data and CRC-32, so
 * each file parses even when what it declares is extreme. header() writes the signature and IHDR.
 * rawBytes() works out how many filtered bytes the declared picture needs. The deflate helpers
 * compress zeros or a repeated letter 64 KiB at a time, so huge payloads never sit whole in
 * memory. Each public builder joins a header, its chunks and an empty IEND; setPngSides edits a
 * finished file in place at fixed offsets.
 */
#include "tests/support/HostilePictures.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace testing_support {

using namespace std::string_literals;

namespace {

// Writes v most significant byte first over four existing bytes, so s must already reach at + 4.
void putBigEndian32(std::string& s, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>((v >> (8 * (3 - i))) & 0xFF);
}

std::string bigEndian32(std::uint32_t v)
{
    std::string s(4, '\0');
    putBigEndian32(s, 0, v);
    return s;
}

std::uint32_t checksum(const char* p, std::size_t n)
{
    // zlib's crc32 started from 0 gives the CRC that PNG chunks carry.
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(p), static_cast<uInt>(n)));
}

std::string header(std::uint32_t w, std::uint32_t h, int depth, int colourType, bool interlaced)
{
    std::string ihdr = bigEndian32(w) + bigEndian32(h);
    ihdr += static_cast<char>(depth);
    ihdr += static_cast<char>(colourType);
    // These are the compression method and filter method, both 0, the only values PNG defines.
    ihdr += std::string("\0\0", 2);
    ihdr += static_cast<char>(interlaced ? 1 : 0);
    // The 8-byte PNG signature comes first, then IHDR, which puts the width at file offset 16 and
    // the height at 20; setPngSides relies on these offsets.
    return std::string("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", ihdr);
}

// Deflates the first `n` of `bytes` with `flush`, and returns what came out.
std::string deflatePiece(z_stream& z, const std::string& bytes, std::size_t n, int flush)
{
    std::string out;
    char buffer[1 << 16];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(n);
    // deflate stops when the output buffer is full, and more may still be pending. The loop calls
    // again with the same flush until some room is left over.
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        deflate(&z, flush);
        out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
    return out;
}

// `prefix` and then `total` bytes of `fill` through deflate, the fill fed a row at a time.
std::string deflateFilled(const std::string& prefix, std::uint64_t total, char fill, int level)
{
    z_stream z{};
    if (deflateInit(&z, level) != Z_OK)
        throw std::runtime_error("deflateInit");
    const std::string row(1 << 16, fill);
    // The prefix goes in with Z_NO_FLUSH, so it and the fill form one stream. An empty prefix is
    // skipped.
    std::string out = prefix.empty() ? std::string() : deflatePiece(z, prefix, prefix.size(), Z_NO_FLUSH);
    std::uint64_t left = total;
    int flush = Z_NO_FLUSH;
    // do-while makes even a total of 0 produce one call with Z_FINISH, which closes the stream.
    // For example, a total of 150000 feeds 65536, 65536, then 18928 with Z_FINISH.
    do {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, row.size()));
        left -= n;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        out += deflatePiece(z, row, n, flush);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    return out;
}

std::string deflateZeros(std::uint64_t total, int level) { return deflateFilled({}, total, '\0', level); }

std::uint64_t rawBytes(std::uint32_t w, std::uint32_t h, int depth, int colourType, bool interlaced)
{
    // Gives the samples per pixel from the colour type: 2 is RGB, 4 is grey with alpha, 6 is RGBA,
    // and any other type (grey, palette) has one.
    const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    const std::uint64_t bits = static_cast<std::uint64_t>(channels) * static_cast<std::uint64_t>(depth);
    // Origin and step of each pass: Adam7's seven, or one pass over every pixel.
    static const std::uint32_t adam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    static const std::uint32_t whole[1][4] = {{0, 0, 1, 1}};
    std::uint64_t raw = 0;
    for (int i = 0; i < (interlaced ? 7 : 1); ++i) {
        const std::uint32_t* p = interlaced ? adam7[i] : whole[i];
        // The pixels in one row of a pass are the columns from its origin at its step, rounded up.
        // For example, width 10 in the pass starting at 4 with step 8 gives (10 - 4 + 7) / 8 = 1.
        const std::uint64_t pw = w > p[0] ? (w - p[0] + p[2] - 1) / p[2] : 0;
        const std::uint64_t ph = h > p[1] ? (h - p[1] + p[3] - 1) / p[3] : 0;
        if (pw && ph)
            raw += ph * (1 + (pw * bits + 7) / 8);
    }
    return raw;
}

}  // namespace

std::string pngChunk(const std::string& type, const std::string& data, std::uint32_t claimedLength)
{
    const std::string body = type + data;
    // The CRC covers the real type and data whatever claimedLength says, so only the length field
    // can differ from the content.
    return bigEndian32(claimedLength) + body + bigEndian32(checksum(body.data(), body.size()));
}

std::string pngChunk(const std::string& type, const std::string& data)
{
    return pngChunk(type, data, static_cast<std::uint32_t>(data.size()));
}

void setPngSides(std::string& png, std::uint32_t width, std::uint32_t height)
{
    // The offsets follow header(): an 8-byte signature, a 4-byte length and a 4-byte type put the
    // width at 16 and the height at 20. The CRC covers the type and the 13 data bytes (17 bytes
    // from offset 12) and sits at 12 + 17 = 29.
    putBigEndian32(png, 16, width);
    putBigEndian32(png, 20, height);
    putBigEndian32(png, 29, checksum(png.data() + 12, 17));
}

std::string flatPng(std::uint32_t width, std::uint32_t height, bool alpha)
{
    // Type 6 is RGBA and type 2 is RGB. The zeros fill exactly the declared rows, each with filter
    // byte 0.
    const int type = alpha ? 6 : 2;
    return header(width, height, 8, type, false) +
           pngChunk("IDAT", deflateZeros(rawBytes(width, height, 8, type, false), Z_BEST_COMPRESSION)) +
           pngChunk("IEND", "");
}

std::string pngBomb(std::size_t zeroBytes)
{
    // 1 x 1 RGBA needs only 5 raw bytes, so nearly all of the zeros lie past the image's one row.
    return header(1, 1, 8, 6, false) + pngChunk("IDAT", deflateZeros(zeroBytes, Z_BEST_COMPRESSION)) +
           pngChunk("IEND", "");
}

std::string pngWithCompressedChunks(const std::string& type, int count, std::uint32_t inflated)
{
    std::string head;  // what comes before the zlib stream
    std::string prefix;  // what the stream starts with; the rest of the `inflated` bytes are letters
    if (type == "zTXt") {
        head = "k\0\0"s;  // keyword, method
    } else if (type == "iTXt") {
        head = "k\0\1\0\0\0"s;  // keyword, compressed, method, no language, no translated keyword
    } else if (type == "iCCP") {
        head = "p\0\0"s;  // profile name, method
        // A monitor's RGB profile header that declares the whole length and no tags.
        prefix.assign(132, '\0');
        // The profile's declared size equals the whole inflated length.
        putBigEndian32(prefix, 0, inflated);
        putBigEndian32(prefix, 8, 0x02100000);  // version 2.1
        prefix.replace(12, 12, "mntrRGB XYZ ");
        prefix.replace(36, 4, "acsp");
        putBigEndian32(prefix, 68, 63190);  // the D50 white point
        putBigEndian32(prefix, 72, 65536);
        putBigEndian32(prefix, 76, 54061);
    } else {
        throw std::invalid_argument("not a compressed chunk: " + type);
    }
    // The chunk is built once and then repeated. Its stream holds the prefix and then `inflated`
    // minus the prefix length in letters, so for iCCP `inflated` must be at least 132.
    const std::string chunk = pngChunk(type, head + deflateFilled(prefix, inflated - prefix.size(), 'A', Z_BEST_COMPRESSION));
    std::string png = header(16, 16, 8, 6, false);
    for (int i = 0; i < count; ++i)
        png += chunk;
    // A real 16 x 16 image follows, so only the compressed chunks are out of the ordinary.
    return png + pngChunk("IDAT", deflateZeros(rawBytes(16, 16, 8, 6, false), Z_BEST_COMPRESSION)) + pngChunk("IEND", "");
}

std::string pngWithZerosPastRows(std::uint32_t width, std::uint32_t height, std::uint64_t extraZeros, bool ended)
{
    // After a full flush deflate starts afresh, so every further megabyte of zeros compresses to
    // the same bytes: deflate two, then repeat the second instead of compressing gigabytes.
    constexpr std::size_t kPiece = 1 << 20;
    // total is the rows the picture needs plus the extra zeros, all in one stream.
    const std::uint64_t total = rawBytes(width, height, 8, 6, false) + extraZeros;
    z_stream z{};
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("deflateInit");
    const std::string zeros(kPiece, '\0');
    auto feed = [&](std::size_t n, int flush) { return deflatePiece(z, zeros, n, flush); };
    std::string data;
    std::uint64_t left = total;
    std::string repeated;
    for (int i = 0; left >= kPiece; ++i, left -= kPiece) {
        // The first piece's output also starts with the zlib header, so the second piece is the
        // one copied for each later megabyte. For example, 3 MiB + 5 compresses two pieces, copies
        // one, then feeds the last 5 bytes.
        if (i < 2)
            data += repeated = feed(kPiece, Z_FULL_FLUSH);
        else
            data += repeated;
    }
    // The remainder below 1 MiB, possibly empty, also ends on a full flush. With `ended` false the
    // data stops at a block boundary, with no final block and no checksum.
    data += feed(static_cast<std::size_t>(left), Z_FULL_FLUSH);
    if (ended) {
        // Z_FINISH with no input adds the final block and the Adler-32 trailer, which zlib
        // computed only over the pieces actually fed.
        data += feed(0, Z_FINISH);
        // The checksum of `total` zeros, in place of the one over what was compressed.
        const std::uint32_t adler = static_cast<std::uint32_t>(total % 65521) << 16 | 1;
        // For n zeros the Adler-32 low sum stays 1 and the high sum is n mod 65521; for example,
        // 65522 zeros give 0x00010001. The trailer is the stream's last 4 bytes.
        putBigEndian32(data, data.size() - 4, adler);
    }
    deflateEnd(&z);
    return header(width, height, 8, 6, false) + pngChunk("IDAT", data) + pngChunk("IEND", "");
}

std::string rgbaPng(std::uint32_t width, std::uint32_t height, const std::string& rgba, bool interlaced)
{
    static const std::uint32_t adam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    static const std::uint32_t whole[1][4] = {{0, 0, 1, 1}};
    std::string raw;
    for (int i = 0; i < (interlaced ? 7 : 1); ++i) {
        const std::uint32_t* p = interlaced ? adam7[i] : whole[i];
        if (width <= p[0] || height <= p[1])
            continue;  // an empty pass has no rows, not even filter bytes
        for (std::uint32_t y = p[1]; y < height; y += p[3]) {
            // Filter type 0 (none) begins every row, so the raw bytes after it are the pixels
            // themselves.
            raw += '\0';
            for (std::uint32_t x = p[0]; x < width; x += p[2])
                raw += rgba.substr((static_cast<std::size_t>(y) * width + x) * 4, 4);
        }
    }
    // compress writes the zlib stream that IDAT needs. compressBound gives its worst-case size,
    // and size shrinks to what was actually written.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string data(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(data.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                 static_cast<uLong>(raw.size())) != Z_OK)
        throw std::runtime_error("compress");
    data.resize(size);
    return header(width, height, 8, 6, interlaced) + pngChunk("IDAT", data) + pngChunk("IEND", "");
}

std::string storedPng(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType, bool interlaced)
{
    std::string png = header(width, height, bitDepth, colourType, interlaced);
    // A palette picture needs PLTE; one black entry covers index 0, the only index the zero data
    // uses.
    if (colourType == 3)
        png += pngChunk("PLTE", std::string(3, '\0'));
    const std::uint64_t raw = rawBytes(width, height, bitDepth, colourType, interlaced);
    // Z_NO_COMPRESSION writes stored blocks, so the data chunk is slightly larger than the raw
    // bytes themselves.
    return png + pngChunk("IDAT", deflateZeros(raw, Z_NO_COMPRESSION)) + pngChunk("IEND", "");
}

}  // namespace testing_support
