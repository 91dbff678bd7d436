#include "platform/graphics/Image.h"

#include <cairo.h>
#include <malloc.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string_view>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Screen.h"

namespace platform {

namespace {

// Set by the host; until then the current device profile's scale.
std::optional<double> gScreenScale;

// Pictures come and go in buffers of a few hundred KB to a few MB. By default the C library maps
// each such buffer afresh, or gives the heap's top back once one is freed, so every decode faults
// its pages in again (a third of a thumbnail's time). Set at start-up: keep them for reuse.
//
// One heap for every thread: a picture is made on a decoder's worker and freed on the main thread.
// With a heap per thread, each heap keeps what is freed into it for its own next use, so the
// process holds several heaps' worth of free pages, and a worker's next picture takes fresh pages
// rather than those the main thread just let go.
[[maybe_unused]] const bool gAllocatorKeepsPictureBuffers = [] {
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
    return true;
}();

bool looksLikeJpeg(std::string_view b)
{
    return b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8 &&
           static_cast<unsigned char>(b[2]) == 0xFF;
}

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool looksLikePng(const std::string& b)
{
    return b.size() >= 8 && std::memcmp(b.data(), kPngSignature, 8) == 0;
}

bool tooManyPixels(std::int64_t w, std::int64_t h, std::int64_t limit = Image::kMaxPixels)
{
    // Divide rather than multiply: sides read from a file can be up to 2^32 each.
    return w <= 0 || h <= 0 || w > std::clamp<std::int64_t>(limit, 1, Image::kMaxPixels) / h;
}

// A truncated stream has no end-of-image marker; libjpeg only warns about it and fills the rest
// with grey, which we do not want to show as a finished picture.
bool jpegHasEndMarker(std::string_view b)
{
    std::size_t n = b.size();
    while (n > 2 && (b[n - 1] == '\0' || b[n - 1] == '\n' || b[n - 1] == '\r' || b[n - 1] == ' '))
        --n;
    return n >= 2 && static_cast<unsigned char>(b[n - 2]) == 0xFF && static_cast<unsigned char>(b[n - 1]) == 0xD9;
}

struct TjHandle {
    tjhandle h;
    explicit TjHandle(tjhandle handle) : h(handle) {}
    ~TjHandle()
    {
        if (h)
            tjDestroy(h);
    }
    TjHandle(const TjHandle&) = delete;
    TjHandle& operator=(const TjHandle&) = delete;
};

// One decompressor per thread, kept: making one allocates its working buffers anew each time.
tjhandle decompressor()
{
    thread_local TjHandle handle(tjInitDecompress());
    return handle.h;
}

std::shared_ptr<Image> decodeJpeg(std::string_view bytes, double scale, std::optional<Size> minPixelSize,
                                  std::int64_t maxPixels)
{
    tjhandle tj = decompressor();
    if (!tj)
        return nullptr;
    auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
    auto len = static_cast<unsigned long>(bytes.size());
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(tj, src, len, &w, &h, &subsamp, &colorspace) != 0)
        return nullptr;
    // The whole declared picture is checked, not the scaled result: progressive streams keep
    // full-size coefficient buffers whatever the output size.
    if (tooManyPixels(w, h, maxPixels))
        return nullptr;

    int outW = w, outH = h;
    if (minPixelSize && minPixelSize->width > 0 && minPixelSize->height > 0) {
        int count = 0;
        tjscalingfactor* factors = tjGetScalingFactors(&count);
        for (int i = 0; factors && i < count; ++i) {
            const tjscalingfactor f = factors[i];
            if (f.num > f.denom)
                continue;  // never upscale
            int sw = TJSCALED(w, f), sh = TJSCALED(h, f);
            if (sw >= minPixelSize->width && sh >= minPixelSize->height &&
                static_cast<std::int64_t>(sw) * sh < static_cast<std::int64_t>(outW) * outH) {
                outW = sw;
                outH = sh;
            }
        }
    }

    auto image = std::make_shared<Image>(outW, outH, scale, Image::Pixels::Uninitialised);
    int rc = tjDecompress2(tj, src, len, image->mutableData(), outW, image->stride(), outH, TJPF_BGRA,
                           TJFLAG_LIMITSCANS);
    if (rc != 0) {
        if (tjGetErrorCode(tj) != TJERR_WARNING || !jpegHasEndMarker(bytes))
            return nullptr;
    }
    return image;
}

std::uint32_t bigEndian32(const std::string& b, std::size_t at)
{
    auto u = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])); };
    return (u(0) << 24) | (u(1) << 16) | (u(2) << 8) | u(3);
}

// Together, the ancillary chunks (text, profiles, metadata) of a picture we show may hold this much.
constexpr std::uint64_t kMaxAncillaryBytes = 8u << 20;

// What libpng may allocate for one chunk's data or inflated contents: the chunks it still reads
// (header, palette, transparency) need at most 768 bytes. Image data has its own, larger limit.
constexpr png_alloc_size_t kMaxPngChunkAlloc = 64u << 10;

// The filtered bytes a PNG of this header inflates to: a filter byte per row, for each of the
// seven passes of an interlaced one. 0 for a header no PNG can have.
std::uint64_t pngRawBytes(std::uint64_t w, std::uint64_t h, int bitDepth, int colourType, bool interlaced)
{
    int channels = 0;
    switch (colourType) {
    case 0:
    case 3: channels = 1; break;
    case 2: channels = 3; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return 0;
    }
    const std::uint64_t bits = static_cast<std::uint64_t>(channels) * static_cast<std::uint64_t>(bitDepth);
    auto passBytes = [bits](std::uint64_t pw, std::uint64_t ph) -> std::uint64_t {
        return pw == 0 || ph == 0 ? 0 : ph * (1 + (pw * bits + 7) / 8);
    };
    if (!interlaced)
        return passBytes(w, h);
    struct Pass {
        std::uint64_t x0, y0, dx, dy;
    };
    constexpr Pass passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                               {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::uint64_t total = 0;
    for (const Pass& p : passes)
        total += passBytes(w > p.x0 ? (w - p.x0 + p.dx - 1) / p.dx : 0, h > p.y0 ? (h - p.y0 + p.dy - 1) / p.dy : 0);
    return total;
}

// The most compressed data an encoder needs for `raw` bytes: zlib's bound for any settings
// (stored blocks included), plus slack for encoders that flush often. More than that is data
// past the picture's end, which the reader would inflate for nothing: a few MB of zeros can
// inflate to gigabytes.
std::uint64_t pngDataAllowance(std::uint64_t raw)
{
    return raw + (raw + 7) / 8 + (raw + 63) / 64 + 11 + 1024;
}

// The PNG reader allocates a chunk's declared length before it reads the data, so a few bytes
// claiming a 2 GB text chunk would cost 2 GB. Walk the chunk table first: every chunk must fit in
// the bytes we have, the chunks the picture does not need are kept small, and the image data is
// no more than its header can need.
bool pngChunksFit(const std::string& bytes, std::uint64_t maxImageData)
{
    std::size_t at = 8;
    std::uint64_t ancillary = 0, imageData = 0;
    while (bytes.size() - at >= 12) {
        const std::uint64_t length = bigEndian32(bytes, at);
        if (length > bytes.size() - at - 12)
            return false;
        const char kind = bytes[at + 4];
        if (kind >= 'a' && kind <= 'z') {
            ancillary += length;
            if (ancillary > kMaxAncillaryBytes)
                return false;
        }
        if (bytes.compare(at + 4, 4, "IDAT") == 0) {
            imageData += length;
            if (imageData > maxImageData)
                return false;
        }
        if (bytes.compare(at + 4, 4, "IEND") == 0)
            return true;
        at += 12 + length;
    }
    return false;  // cut off before the end chunk
}

// The first chunk must be IHDR (signature, length, "IHDR", width, height, bit depth, colour type,
// compression, filter, interlace): what it declares is checked before the reader allocates.
bool pngHeaderFits(const std::string& bytes, std::int64_t maxPixels)
{
    if (bytes.size() < 33 || bytes.compare(12, 4, "IHDR") != 0)
        return false;
    std::int64_t w = bigEndian32(bytes, 16), h = bigEndian32(bytes, 20);
    if (tooManyPixels(w, h, maxPixels))
        return false;
    const std::uint64_t raw =
        pngRawBytes(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h), static_cast<unsigned char>(bytes[24]),
                    static_cast<unsigned char>(bytes[25]), bytes[28] != 0);
    return raw != 0 && pngChunksFit(bytes, pngDataAllowance(raw));
}

// Reading stops once the last declared row is in: libpng would otherwise inflate whatever the
// data chunks still hold (to check the stream's end), and a few MB of zeros inflate to gigabytes.
// So the CRC of the data chunk that holds the last rows is not checked. zlib's checksum of the data
// is, when the stream's end comes in with the last row's bytes (as it mostly does); a stream cut
// off right after the rows is taken as it is.
// Rows are written by the row hook, converted to premultiplied ARGB32 on the way; the last one
// ends the read by a long jump out of libpng, before it asks for anything past the rows.
struct PngRead {
    Image* image = nullptr;
    const std::string* bytes = nullptr;
    std::size_t pos = 0;
    int lastPass = 0;      // the pass and row of the last row libpng hands over
    std::uint32_t lastRow = 0;
    bool interlaced = false;
    volatile bool complete = false;  // read after the jump back
};

// Adam7's passes: origin and step of each, in x and y.
constexpr int kAdam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

void pngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

void pngReadBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* r = static_cast<PngRead*>(png_get_io_ptr(png));
    if (r->complete || r->bytes->size() - r->pos < length)
        png_error(png, "no more data");
    std::memcpy(data, r->bytes->data() + r->pos, length);
    r->pos += length;
}

void pngTakeRow(png_structp png, png_row_infop info, png_bytep rgba)
{
    auto* r = static_cast<PngRead*>(png_get_io_ptr(png));
    const bool interlaced = r->interlaced;
    const int pass = interlaced ? png_get_current_pass_number(png) : 0;
    const std::uint32_t y = png_get_current_row_number(png);
    const int x0 = interlaced ? kAdam7[pass][0] : 0, dx = interlaced ? kAdam7[pass][2] : 1;
    if (pass < 0 || pass > 6 || y >= static_cast<std::uint32_t>(r->image->pixelHeight()))
        png_error(png, "row outside the picture");
    auto* row = reinterpret_cast<std::uint32_t*>(r->image->mutableData() + static_cast<std::size_t>(y) * r->image->stride());
    const std::uint32_t w = static_cast<std::uint32_t>(r->image->pixelWidth());
    for (std::uint32_t i = 0, x = static_cast<std::uint32_t>(x0); i < info->width && x < w; ++i, x += dx) {
        const png_bytep p = rgba + 4 * static_cast<std::size_t>(i);
        const std::uint32_t a = p[3];
        auto mul = [a](std::uint32_t c) {  // c * a / 255, rounded
            const std::uint32_t t = c * a + 0x80;
            return (t + (t >> 8)) >> 8;
        };
        row[x] = a == 0xFF ? 0xFF000000u | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]
                           : a << 24 | mul(p[0]) << 16 | mul(p[1]) << 8 | mul(p[2]);
    }
    if (pass == r->lastPass && y == r->lastRow) {
        r->complete = true;
        png_longjmp(png, 2);
    }
}

std::shared_ptr<Image> decodePng(const std::string& bytes, double scale, std::int64_t maxPixels)
{
    if (!pngHeaderFits(bytes, maxPixels))
        return nullptr;
    const std::uint32_t w = bigEndian32(bytes, 16), h = bigEndian32(bytes, 20);
    const bool interlaced = bytes[28] != 0;

    auto image = std::make_shared<Image>(static_cast<int>(w), static_cast<int>(h), scale, Image::Pixels::Uninitialised);
    PngRead read;
    read.image = image.get();
    read.bytes = &bytes;
    read.interlaced = interlaced;
    // The last row handed over: the last row of the last pass that has pixels.
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        const std::uint32_t x0 = interlaced ? kAdam7[pass][0] : 0, y0 = interlaced ? kAdam7[pass][1] : 0;
        const std::uint32_t dy = interlaced ? kAdam7[pass][3] : 1;
        if (w > x0 && h > y0) {
            read.lastPass = pass;
            read.lastRow = y0 + (h - 1 - y0) / dy * dy;
        }
    }

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngWarning);
    if (!png)
        return nullptr;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    // Only the header, palette, transparency and image data are used. libpng would inflate every
    // compressed text chunk and colour profile before the rows, each up to its per-chunk limit,
    // and keep them all: a few KB of such a chunk inflate to megabytes. Every other chunk is
    // skipped unread, and the limits stay small for any chunk libpng still reads.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(png, kMaxPngChunkAlloc);
    png_set_chunk_cache_max(png, 1);  // 1: none kept
    // Nothing with a destructor lives between here and the jumps back.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &read, pngReadBytes);
        png_read_info(png, info);
        const int colourType = png_get_color_type(png, info);
        if (colourType == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(png);
        if (colourType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(png);
        png_set_strip_16(png);
        png_set_packing(png);
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        if (interlaced)
            png_set_interlace_handling(png);
        png_set_read_user_transform_fn(png, pngTakeRow);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != static_cast<png_size_t>(w) * 4)
            png_error(png, "unexpected layout");
        // The rows go to the hook only; libpng's own buffer is one row.
        for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass)
            for (std::uint32_t y = 0; y < h; ++y)
                png_read_row(png, nullptr, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return read.complete ? image : nullptr;
}

// A Cairo surface over an image's pixels (no copy). The image must outlive it.
cairo_surface_t* surfaceOver(const Image& image)
{
    return cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(image.data()), CAIRO_FORMAT_ARGB32,
                                               image.pixelWidth(), image.pixelHeight(), image.stride());
}

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

void Image::setScreenScale(double scale)
{
    if (scale > 0)
        gScreenScale = scale;
}

double Image::screenScale()
{
    return gScreenScale ? *gScreenScale : Device::current().scale;
}

namespace {
std::int64_t screenPixels()
{
    const Size points = Screen::bounds().size;
    const double scale = Screen::scale();
    return std::llround(points.width * scale) * std::llround(points.height * scale);
}
}  // namespace

std::int64_t Image::thumbnailPixelLimit() { return std::max<std::int64_t>(screenPixels(), 2'000'000); }

// At least a tablet's wallpaper (1536 x 2048), so a list fetched for one device shows on any.
std::int64_t Image::screenPixelLimit() { return std::max<std::int64_t>(4 * screenPixels(), 4'000'000); }

Image::Image(int pixelWidth, int pixelHeight, double scale, Pixels pixels)
    : width_(std::max(pixelWidth, 0)), height_(std::max(pixelHeight, 0)), scale_(scale > 0 ? scale : 1)
{
    const std::size_t bytes = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4;
    if (pixels == Pixels::Transparent)
        pixels_.assign(bytes, 0);
    else
        pixels_.resize(bytes);
}

bool Image::isOpaque() const
{
    std::uint8_t known = opacity_.known.load(std::memory_order_relaxed);
    if (known == Opacity::Unknown) {
        bool opaque = width_ > 0 && height_ > 0;
        const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
        const std::uint8_t* p = pixels_.data();
        for (std::size_t i = 0; opaque && i < count; ++i) {
            std::uint32_t v;
            std::memcpy(&v, p + i * 4, 4);
            opaque = (v >> 24) == 0xFF;
        }
        known = opaque ? Opacity::Opaque : Opacity::Translucent;
        opacity_.known.store(known, std::memory_order_relaxed);
    }
    return known == Opacity::Opaque;
}

std::shared_ptr<Image> Image::decode(const std::string& bytes, double scale, std::optional<Size> minPixelSize,
                                     std::int64_t maxPixels)
{
    if (looksLikeJpeg(bytes))
        return decodeJpeg(bytes, scale, minPixelSize, maxPixels);
    if (looksLikePng(bytes))
        return decodePng(bytes, scale, maxPixels);
    return nullptr;
}

std::shared_ptr<Image> Image::decodeInPlace(std::string_view bytes, double scale, std::optional<Size> minPixelSize,
                                            std::int64_t maxPixels)
{
    if (looksLikeJpeg(bytes))
        return decodeJpeg(bytes, scale, minPixelSize, maxPixels);
    return decode(std::string(bytes), scale, minPixelSize, maxPixels);
}

bool Image::looksDecodable(const std::string& bytes, std::int64_t maxPixels)
{
    if (looksLikeJpeg(bytes)) {
        int w = 0, h = 0, subsamp = 0, colorspace = 0;
        return tjDecompressHeader3(decompressor(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                   static_cast<unsigned long>(bytes.size()), &w, &h, &subsamp, &colorspace) == 0 &&
               !tooManyPixels(w, h, maxPixels) && jpegHasEndMarker(bytes);
    }
    return looksLikePng(bytes) && pngHeaderFits(bytes, maxPixels);
}

std::shared_ptr<Image> Image::fromFile(const std::string& path, double scale, std::optional<Size> minPixelSize,
                                       std::int64_t maxPixels)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decode(bytes, scale, minPixelSize, maxPixels);
}

std::shared_ptr<Image> Image::named(const std::string& name)
{
    if (name.empty())
        return nullptr;
    std::string base = name, ext;
    const auto slash = name.find_last_of('/');
    if (auto dot = name.find_last_of('.'); dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        base = name.substr(0, dot);
        ext = name.substr(dot + 1);
    }
    const std::vector<std::string> exts = ext.empty() ? std::vector<std::string>{"png", "jpg"} : std::vector<std::string>{ext};

    // The screen's own variant first, then the sharper ones, then the plainer ones.
    const int screen = std::clamp(static_cast<int>(std::lround(screenScale())), 1, 3);
    std::vector<int> scales{screen};
    for (int s = screen + 1; s <= 3; ++s)
        scales.push_back(s);
    for (int s = screen - 1; s >= 1; --s)
        scales.push_back(s);
    // A name that already carries its scale is taken as it is.
    for (int s : {2, 3})
        if (base.size() > 3 && base.compare(base.size() - 3, 3, "@" + std::to_string(s) + "x") == 0)
            scales = {0};

    // Pictures asked for by name repeat (cells, buttons): share the decoded pixels while in use.
    static std::map<std::string, std::weak_ptr<Image>> cache;
    for (int s : scales) {
        for (const auto& e : exts) {
            const std::string file = base + (s > 1 ? "@" + std::to_string(s) + "x" : "") + "." + e;
            auto path = Bundle::main().pathForResource(file);
            if (!path)
                continue;
            const double pictureScale = s > 0 ? s : base.back() == 'x' ? base[base.size() - 2] - '0' : 1;
            if (auto cached = cache[*path].lock())
                return cached;
            auto image = fromFile(*path, pictureScale);
            if (image)
                cache[*path] = image;
            return image;
        }
    }
    return nullptr;
}

std::shared_ptr<Image> Image::scaledTo(Size points) const
{
    const std::int64_t w = std::llround(points.width * scale_), h = std::llround(points.height * scale_);
    if (tooManyPixels(w, h) || width_ == 0 || height_ == 0)
        return nullptr;
    auto out = std::make_shared<Image>(static_cast<int>(w), static_cast<int>(h), scale_, Pixels::Uninitialised);
    cairo_surface_t* dst = surfaceOver(*out);
    cairo_surface_t* src = surfaceOver(*this);
    cairo_t* cr = cairo_create(dst);
    cairo_scale(cr, static_cast<double>(w) / width_, static_cast<double>(h) / height_);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Pad so the edges are not blended with transparent black outside the picture.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    // Every destination pixel is written whole: no edge is blended with what was there.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(dst);
    cairo_surface_destroy(src);
    cairo_surface_destroy(dst);
    return out;
}

std::shared_ptr<Image> Image::cropped(Rect pixelRect) const
{
    const double x0 = std::max(0.0, std::floor(pixelRect.minX())), y0 = std::max(0.0, std::floor(pixelRect.minY()));
    const double x1 = std::min<double>(width_, std::ceil(pixelRect.maxX()));
    const double y1 = std::min<double>(height_, std::ceil(pixelRect.maxY()));
    if (!(x1 > x0 && y1 > y0))
        return nullptr;
    const int ix = static_cast<int>(x0), iy = static_cast<int>(y0);
    const int w = static_cast<int>(x1) - ix, h = static_cast<int>(y1) - iy;
    auto out = std::make_shared<Image>(w, h, scale_, Pixels::Uninitialised);
    for (int y = 0; y < h; ++y)
        std::memcpy(out->mutableData() + static_cast<std::size_t>(y) * out->stride(),
                    data() + static_cast<std::size_t>(iy + y) * stride() + static_cast<std::size_t>(ix) * 4,
                    static_cast<std::size_t>(w) * 4);
    return out;
}

std::string Image::pngData() const
{
    if (width_ == 0 || height_ == 0)
        return {};
    std::string out;
    cairo_surface_t* s = surfaceOver(*this);
    cairo_status_t st = cairo_surface_write_to_png_stream(s, appendToString, &out);
    cairo_surface_destroy(s);
    return st == CAIRO_STATUS_SUCCESS ? out : std::string();
}

std::string Image::jpegData(int quality) const
{
    if (width_ == 0 || height_ == 0)
        return {};
    TjHandle tj(tjInitCompress());
    if (!tj.h)
        return {};
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    int rc = tjCompress2(tj.h, data(), width_, stride(), height_, TJPF_BGRA, &buf, &size, TJSAMP_420,
                         std::clamp(quality, 1, 100), 0);
    std::string out;
    if (rc == 0 && buf)
        out.assign(reinterpret_cast<const char*>(buf), size);
    tjFree(buf);
    return out;
}

}  // namespace platform
