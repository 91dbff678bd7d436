#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/HostilePictures.h"

using platform::Image;
using platform::ImagePtr;
using platform::Rect;
using platform::Size;
using namespace std::string_literals;
using testing_support::pngBomb;
using testing_support::pngChunk;
using testing_support::setPngSides;
using testing_support::storedPng;

namespace {

// Pixels are premultiplied ARGB32 in native order: one uint32 0xAARRGGBB each.
std::uint32_t pixel(const Image& img, int x, int y)
{
    std::uint32_t v;
    std::memcpy(&v, img.data() + static_cast<std::size_t>(y) * img.stride() + static_cast<std::size_t>(x) * 4, 4);
    return v;
}

void setPixel(Image& img, int x, int y, std::uint32_t v)
{
    std::memcpy(img.mutableData() + static_cast<std::size_t>(y) * img.stride() + static_cast<std::size_t>(x) * 4, &v, 4);
}

// Left half red, right half blue, one green pixel at (gx, gy).
ImagePtr sample(int w, int h, int gx = -1, int gy = -1)
{
    auto img = std::make_shared<Image>(w, h, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setPixel(*img, x, y, x < w / 2 ? 0xFFFF0000u : 0xFF0000FFu);
    if (gx >= 0)
        setPixel(*img, gx, gy, 0xFF00FF00u);
    return img;
}

// Channels within tolerance (JPEG is lossy).
bool near(std::uint32_t a, std::uint32_t b, int tol)
{
    for (int shift = 0; shift < 32; shift += 8) {
        int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        if (std::abs(ca - cb) > tol)
            return false;
    }
    return true;
}

void putBigEndian(std::string& s, std::size_t at, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s[at + i] = static_cast<char>((v >> (8 * (bytes - 1 - i))) & 0xFF);
}

long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

long highWaterMarkKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// How far the process's peak memory rises over `work`, from where it stands now: free heap memory
// is handed back first, so no earlier test's leftovers can hide what `work` touches. -1 where the
// peak cannot be reset.
template <typename Work>
long peakGrowthKb(Work&& work)
{
    malloc_trim(0);
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";  // the peak becomes the current size
    reset.close();
    if (!reset)
        return -1;
    const long before = highWaterMarkKb();
    work();
    return highWaterMarkKb() - before;
}

}  // namespace

TEST(ImageDecode, JpegIsDecodedAtTheSmallestDctScaleCoveringTheRequest)
{
    const std::string jpeg = sample(800, 600)->jpegData(90);
    ASSERT_FALSE(jpeg.empty());
    struct Case {
        std::optional<Size> request;
        int w, h;
    } cases[] = {
        {std::nullopt, 800, 600},
        {Size{100, 75}, 100, 75},     // 1/8 exactly
        {Size{101, 75}, 200, 150},    // just over 1/8: 1/4 is the next that covers
        {Size{400, 300}, 400, 300},   // 1/2
        {Size{401, 10}, 500, 375},    // 5/8
        {Size{10, 500}, 700, 525},    // the height decides: 7/8
        {Size{2000, 2000}, 800, 600}, // never upscaled
        {Size{0, 0}, 800, 600},
    };
    for (const auto& c : cases) {
        ImagePtr img = Image::decode(jpeg, 2, c.request);
        ASSERT_TRUE(img);
        EXPECT_EQ(img->pixelWidth(), c.w) << (c.request ? c.request->width : -1);
        EXPECT_EQ(img->pixelHeight(), c.h) << (c.request ? c.request->width : -1);
        EXPECT_EQ(img->scale(), 2);
        EXPECT_EQ(img->size(), (Size{c.w / 2.0, c.h / 2.0}));
        // Colour channels land where Cairo expects them.
        EXPECT_TRUE(near(pixel(*img, c.w / 4, c.h / 2), 0xFFFF0000u, 8)) << std::hex << pixel(*img, c.w / 4, c.h / 2);
        EXPECT_TRUE(near(pixel(*img, 3 * c.w / 4, c.h / 2), 0xFF0000FFu, 8));
    }
}

TEST(ImageDecode, PngRoundTripKeepsPixelsAndAlpha)
{
    auto img = sample(7, 5, 3, 2);
    setPixel(*img, 0, 0, 0x00000000u);  // transparent
    setPixel(*img, 1, 0, 0x80400000u);  // half-transparent red, premultiplied
    const std::string png = img->pngData();
    ASSERT_FALSE(png.empty());
    ImagePtr back = Image::decode(png, 3);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), 7);
    EXPECT_EQ(back->pixelHeight(), 5);
    EXPECT_EQ(back->scale(), 3);
    EXPECT_EQ(pixel(*back, 0, 0), 0u);
    EXPECT_TRUE(near(pixel(*back, 1, 0), 0x80400000u, 1));
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            if (y > 0 || x > 1) {
                EXPECT_EQ(pixel(*back, x, y), pixel(*img, x, y)) << x << "," << y;
            }
        }
    }
}

TEST(ImageDecode, WhatIsNotAWholePictureGivesNull)
{
    const std::string jpeg = sample(64, 64)->jpegData();
    const std::string png = sample(64, 64)->pngData();
    const std::string inputs[] = {
        "",
        "hello, world",
        std::string("\xFF\xD8\xFF", 3),                 // JPEG signature only
        jpeg.substr(0, jpeg.size() / 2),                // truncated JPEG
        png.substr(0, 8),                               // PNG signature only
        png.substr(0, png.size() / 2),                  // truncated PNG
        png.substr(0, 33) + std::string(200, '\x42'),   // good header, garbage after
        std::string(1000, '\xFF'),
    };
    for (const auto& bytes : inputs)
        EXPECT_FALSE(Image::decode(bytes)) << bytes.size();
    EXPECT_FALSE(Image::fromFile("/nonexistent/picture.png"));
}

TEST(ImageDecode, HugeDeclaredSizeIsRefusedBeforeAllocating)
{
    // A small JPEG whose frame header claims 60000 x 60000.
    std::string jpeg = sample(16, 16)->jpegData();
    std::size_t sof = 0;
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && (static_cast<unsigned char>(jpeg[i + 1]) & 0xF0) == 0xC0 &&
            static_cast<unsigned char>(jpeg[i + 1]) != 0xC4) {
            sof = i;
            break;
        }
    ASSERT_NE(sof, 0u);
    putBigEndian(jpeg, sof + 5, 60000, 2);
    putBigEndian(jpeg, sof + 7, 60000, 2);
    EXPECT_FALSE(Image::decode(jpeg));
    EXPECT_FALSE(Image::decode(jpeg, 1, Size{10, 10}));  // even when it would be shown small

    // A PNG whose header (with a valid checksum) claims 20000 x 20000.
    std::string png = sample(16, 16)->pngData();
    setPngSides(png, 20000, 20000);
    EXPECT_FALSE(Image::decode(png));
}

TEST(ImageCrop, RectangleIsClippedToThePicture)
{
    auto img = sample(10, 8, 6, 5);
    struct Case {
        Rect r;
        int x, y, w, h;  // expected source rectangle; w == 0 means null
    } cases[] = {
        {{2, 3, 5, 4}, 2, 3, 5, 4},
        {{-3, -2, 6, 5}, 0, 0, 3, 3},     // clipped at the top left
        {{8, 6, 10, 10}, 8, 6, 2, 2},     // clipped at the bottom right
        {{0, 0, 10, 8}, 0, 0, 10, 8},
        {{10, 0, 5, 5}, 0, 0, 0, 0},      // outside
        {{2, 2, 0, 4}, 0, 0, 0, 0},       // empty
        {{5.5, 4.5, 1, 1}, 5, 4, 2, 2},   // fractions cover every touched pixel
    };
    for (const auto& c : cases) {
        ImagePtr out = img->cropped(c.r);
        if (c.w == 0) {
            EXPECT_FALSE(out) << c.r.x();
            continue;
        }
        ASSERT_TRUE(out) << c.r.x();
        EXPECT_EQ(out->pixelWidth(), c.w);
        EXPECT_EQ(out->pixelHeight(), c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_EQ(pixel(*out, x, y), pixel(*img, c.x + x, c.y + y));
    }
}

TEST(ImageScale, SidesWhoseProductOverflowsAreRefused)
{
    // 2^32 x 2^32 wraps a 64-bit product to 0.
    EXPECT_FALSE(sample(4, 4)->scaledTo(Size{4294967296.0, 4294967296.0}));
    EXPECT_FALSE(sample(4, 4)->scaledTo(Size{3e9, 3e9}));
}

TEST(ImageScale, ScaledToPointsAtThePictureScale)
{
    auto img = sample(40, 20);
    ImagePtr half = img->scaledTo({10, 5});
    ASSERT_TRUE(half);
    EXPECT_EQ(half->pixelWidth(), 10);
    EXPECT_EQ(half->pixelHeight(), 5);
    EXPECT_TRUE(near(pixel(*half, 1, 2), 0xFFFF0000u, 2));
    EXPECT_TRUE(near(pixel(*half, 8, 2), 0xFF0000FFu, 2));
    // Edges stay opaque: nothing blended in from outside the picture.
    EXPECT_EQ(pixel(*half, 0, 0) >> 24, 0xFFu);
    EXPECT_EQ(pixel(*half, 9, 4) >> 24, 0xFFu);

    auto retina = std::make_shared<Image>(8, 8, 2);
    ImagePtr big = retina->scaledTo({10, 3});
    ASSERT_TRUE(big);
    EXPECT_EQ(big->pixelWidth(), 20);
    EXPECT_EQ(big->pixelHeight(), 6);
    EXPECT_EQ(big->size(), (Size{10, 3}));

    EXPECT_FALSE(img->scaledTo({0, 5}));
    EXPECT_FALSE(img->scaledTo({1e6, 1e6}));
}

TEST(ImageDecode, PngChunkThatClaimsMoreThanTheFileHoldsIsRefusedWithoutAllocating)
{
    // 54 bytes: signature, a 1 x 1 header, then a text chunk claiming 2^31 - 1 bytes.
    const std::string good = sample(1, 1)->pngData();
    const std::string hostile = good.substr(0, 33) + pngChunk("tEXt", "Comment\0abcd"s, 0x7FFFFFFFu).substr(0, 21);
    ASSERT_EQ(hostile.size(), 54u);
    const long before = peakRssKb();
    EXPECT_FALSE(Image::decode(hostile));
    EXPECT_LT(peakRssKb() - before, 64 * 1024) << "peak memory grew by KB";
}

TEST(ImageDecode, PngChunkTableDecidesWhatIsDecoded)
{
    const std::string png = sample(4, 4)->pngData();
    const std::string head = png.substr(0, 33), rest = png.substr(33);
    const std::string iend = pngChunk("IEND", "");
    ASSERT_EQ(rest.substr(rest.size() - 12), iend);
    const std::string body = rest.substr(0, rest.size() - 12);
    struct Case {
        const char* what;
        std::string bytes;
        bool decodes;
    } cases[] = {
        {"a small text chunk", head + pngChunk("tEXt", "Title\0hello"s) + body + iend, true},
        {"bytes after the end chunk", png + "trailing", true},
        {"text chunks over the ancillary cap",
         head + pngChunk("tEXt", "A\0"s + std::string(5u << 20, 'x')) + pngChunk("zTXt", "B\0"s + std::string(4u << 20, 'y')) +
             body + iend,
         false},
        {"no end chunk", head + body, false},
        {"a data chunk longer than what follows", head + pngChunk("IDAT", "abc", 1000) + iend, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<bool>(Image::decode(c.bytes)), c.decodes) << c.what;
}

TEST(ImageDecode, PngCompressedChunksTheDecoderDoesNotUseAreNotInflated)
{
    // Each chunk is about 8 KB and would inflate to 8 MB (libpng's own limit per chunk), and every
    // text would be kept to the end of the read: 128 MB for the texts, 8 MB for the profile (only
    // one is read). The picture itself is 16 x 16.
    struct Case {
        const char* type;
        int count;
    } cases[] = {{"zTXt", 16}, {"iTXt", 16}, {"iCCP", 1}};
    for (const auto& c : cases) {
        const std::string bomb = testing_support::pngWithCompressedChunks(c.type, c.count, 7'990'000);
        ASSERT_LT(bomb.size(), 150'000u) << c.type;
        ImagePtr img;
        const long grewKb = peakGrowthKb([&] { img = Image::decode(bomb); });
        if (grewKb < 0)
            GTEST_SKIP() << "the peak memory cannot be reset here (/proc/self/clear_refs)";
        ASSERT_TRUE(img) << c.type;
        EXPECT_EQ(img->pixelWidth(), 16) << c.type;
        EXPECT_EQ(pixel(*img, 15, 15), 0u) << c.type;
        EXPECT_LT(grewKb, 2048) << c.type << ": peak memory grew by KB";
    }
}

TEST(ImageDecode, PngStructureCasesDecodeWholeWithTheirTransparencyOrNotAtAll)
{
    // Hand-made files of the picture fuzzer's corpus. Transparency is the one ancillary chunk the
    // reader uses, so it must survive the skipping of the others, also as a 16-bit key colour.
    const std::string folder = HDW_TEST_SOURCE_DIR "/fuzz/corpus/fuzz_image/";
    struct Case {
        const char* file;
        bool decodes;
        int x, y;  // a pixel to check, if x >= 0
        std::uint32_t pixel;
    } cases[] = {
        {"palette-trns.png", true, 0, 0, 0x80800000u},
        {"rgb16-trns.png", true, 1, 0, 0u},  // the key colour
        {"rgb16-trns.png", true, 0, 0, 0xFF00009Au},
        {"gray16-trns-interlaced.png", true, 1, 0, 0u},
        {"gray16-trns-interlaced.png", true, 2, 0, 0xFF464646u},
        {"zero-length-idat.png", true, 0, 0, 0x80000000u},
        {"palette-index-past-palette.png", true, 0, 0, 0x80800000u},
        {"palette-index-past-palette.png", true, 1, 0, 0xFF000000u},
        {"palette-4bit-index-past-palette.png", true, 3, 0, 0xFF000000u},
        {"palette-trns-longer-than-palette.png", true, -1, 0, 0},
        {"interlaced-passes-cut-short.png", false, -1, 0, 0},
        {"interlaced-stream-cut-mid-pass.png", false, -1, 0, 0},
        {"idat-after-iend.png", false, -1, 0, 0},
        {"only-zero-length-idat.png", false, -1, 0, 0},
        {"palette-missing.png", false, -1, 0, 0},
        {"palette-after-idat.png", false, -1, 0, 0},
        {"palette-of-257-entries.png", false, -1, 0, 0},
        {"palette-length-not-a-multiple-of-3.png", false, -1, 0, 0},
    };
    for (const auto& c : cases) {
        std::ifstream in(folder + c.file, std::ios::binary);
        ASSERT_TRUE(in) << c.file;
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ImagePtr img = Image::decode(bytes);
        ASSERT_EQ(static_cast<bool>(img), c.decodes) << c.file;
        if (img && c.x >= 0) {
            EXPECT_EQ(pixel(*img, c.x, c.y), c.pixel) << c.file << " at " << c.x << "," << c.y;
        }
    }
}

TEST(ImageDecode, PngImageDataBeyondWhatItsHeaderNeedsIsRefused)
{
    // 1 x 1 RGBA needs 5 bytes; the rest of the 4 MB (in 4 KB) lies past the picture's end, and
    // the reader would inflate all of it.
    const std::string bomb = pngBomb(1000 * 4001);
    EXPECT_FALSE(Image::decode(bomb));
    // The same data with sides that need all of it is a picture.
    std::string honest = bomb;
    setPngSides(honest, 1000, 1000);
    EXPECT_TRUE(Image::decode(honest));
}

TEST(ImageDecode, PngDataPastTheDeclaredRowsIsNeitherReadNorInflated)
{
    // Within the data allowance, a stream can still hold far more than its rows: reading stops at
    // the last row, so the cost is the declared size's. Cut off past the rows, the stream would
    // fail the reader only if it went on reading.
    struct Case {
        const char* what;
        std::uint64_t extraZeros;
        bool ended;
    } cases[] = {
        {"ends with the rows", 0, true},
        {"128 MB of zeros past the rows", 128u << 20, true},
        {"cut off after 128 MB of zeros past the rows", 128u << 20, false},
        {"cut off right after the rows", 0, false},
    };
    for (const auto& c : cases) {
        ImagePtr img = Image::decode(testing_support::pngWithZerosPastRows(300, 200, c.extraZeros, c.ended), 1,
                                     std::nullopt, Image::thumbnailPixelLimit());
        ASSERT_TRUE(img) << c.what;
        EXPECT_EQ(img->pixelWidth(), 300) << c.what;
        EXPECT_EQ(img->pixelHeight(), 200) << c.what;
        EXPECT_EQ(pixel(*img, 299, 199), 0u) << c.what;
    }
}

TEST(ImageDecode, PngPixelsLandInPlacePremultipliedInEitherLayout)
{
    // Sides that leave some of the seven passes short or empty.
    for (const auto& [w, h] : {std::pair{13, 11}, std::pair{1, 9}, std::pair{9, 1}}) {
        std::string rgba;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int a = (x + y) % 3 == 0 ? 255 : (x + y) % 3 == 1 ? 128 : 0;
                rgba += {static_cast<char>(x * 17), static_cast<char>(y * 23), static_cast<char>(x * y), static_cast<char>(a)};
            }
        for (bool interlaced : {false, true}) {
            ImagePtr img = Image::decode(testing_support::rgbaPng(w, h, rgba, interlaced));
            ASSERT_TRUE(img) << w << "x" << h << (interlaced ? " interlaced" : "");
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const auto* p = reinterpret_cast<const unsigned char*>(rgba.data()) + (y * w + x) * 4;
                    auto mul = [a = std::uint32_t(p[3])](std::uint32_t c) { return (c * a + 127) / 255; };
                    const std::uint32_t want = std::uint32_t(p[3]) << 24 | mul(p[0]) << 16 | mul(p[1]) << 8 | mul(p[2]);
                    ASSERT_TRUE(near(pixel(*img, x, y), want, 1))
                        << w << "x" << h << (interlaced ? " interlaced" : "") << " at " << x << "," << y;
                }
        }
    }
}

TEST(ImageDecode, UncompressedPngsOfEveryLayoutStillDecode)
{
    // Stored blocks are the largest data an encoder writes: the check must let all of them by.
    struct Case {
        std::uint32_t w, h;
        int depth, colourType;
        bool interlaced;
    } cases[] = {
        {300, 300, 8, 6, false},  // several 64 KB blocks
        {1, 1, 8, 6, false},
        {33, 17, 16, 0, true},
        {9, 9, 1, 3, true},
        {5, 3, 2, 0, true},       // smaller than the first passes
        {640, 2, 16, 2, false},
        {7, 7, 8, 4, true},
    };
    for (const auto& c : cases) {
        ImagePtr img = Image::decode(storedPng(c.w, c.h, c.depth, c.colourType, c.interlaced));
        ASSERT_TRUE(img) << c.w << "x" << c.h << " depth " << c.depth << " type " << c.colourType;
        EXPECT_EQ(img->pixelWidth(), int(c.w));
        EXPECT_EQ(img->pixelHeight(), int(c.h));
    }
}

TEST(ImageDecode, PixelLimitOfTheUseIsInclusive)
{
    const std::string jpeg = sample(40, 25)->jpegData();
    const std::string png = storedPng(40, 25, 8, 2, false);
    for (const std::string* bytes : {&jpeg, &png}) {
        EXPECT_TRUE(Image::decode(*bytes, 1, std::nullopt, 1000));
        EXPECT_FALSE(Image::decode(*bytes, 1, std::nullopt, 999));
        // The declared size counts, not the size a JPEG is scaled to.
        EXPECT_FALSE(Image::decode(*bytes, 1, Size{5, 4}, 999));
    }
}

TEST(ImageDecode, HeaderCheckAgreesWithTheDecoderWithoutDecoding)
{
    const std::string jpeg = sample(40, 25)->jpegData();
    const std::string png = sample(40, 25)->pngData();
    struct Case {
        const char* what;
        std::string bytes;
        std::int64_t limit;
    } cases[] = {
        {"a JPEG", jpeg, Image::kMaxPixels},
        {"a PNG", png, Image::kMaxPixels},
        {"a JPEG over the limit", jpeg, 999},
        {"a PNG over the limit", png, 999},
        {"a truncated JPEG", jpeg.substr(0, jpeg.size() / 2), Image::kMaxPixels},
        {"a PNG without its end", png.substr(0, png.size() - 12), Image::kMaxPixels},
        {"data past a PNG's end", pngBomb(1000 * 4001), Image::kMaxPixels},
        {"no picture", "<html>gone</html>", Image::kMaxPixels},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Image::looksDecodable(c.bytes, c.limit), static_cast<bool>(Image::decode(c.bytes, 1, std::nullopt, c.limit)))
            << c.what;
}
