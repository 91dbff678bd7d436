/*
 * Produces encoded pictures through a file cache under cacheDir_. picture() returns the cached
 * file when it is non-empty. Otherwise it creates a cairo surface, lets the caller's paint
 * callback draw on it, and encodes the result as JPEG through TurboJPEG or as PNG through cairo.
 * It then stores the bytes and returns them.
 */
#include "tools/endpoint-server/PictureFactory.h"

#include <turbojpeg.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace endpoint {
namespace {

// Cairo's PNG stream callback: closure is the std::string being filled, and each chunk is appended
// to it.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

PictureFactory::PictureFactory(std::filesystem::path cacheDir) : cacheDir_(std::move(cacheDir)) {}

std::string PictureFactory::picture(const std::string& name, int width, int height, Format format,
                                    const std::function<void(cairo_t*)>& paint) {
    const std::filesystem::path file = cacheDir_ / name;
    {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            std::ostringstream bytes;
            bytes << in.rdbuf();
            // An empty cached file counts as missing and is rendered again.
            if (!bytes.str().empty()) return bytes.str();
        }
    }
    cairo_surface_t* surface = cairo_image_surface_create(
        format == Format::Jpeg ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    paint(cr);
    cairo_destroy(cr);
    // Flushing makes all pending drawing reach the pixel data before the encoders read it.
    cairo_surface_flush(surface);
    std::string encoded = format == Format::Jpeg ? encodeJpeg(surface, 88) : encodePng(surface);
    cairo_surface_destroy(surface);

    // Two requests may render the same picture at once: each writes its own file and the rename
    // makes the last one win without a reader ever seeing half a file.
    static std::atomic<unsigned> counter{0};
    std::filesystem::create_directories(file.parent_path());
    const std::filesystem::path temp =
        file.string() + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(encoded.data(), static_cast<std::streamsize>(encoded.size()));
    }
    std::error_code ignored;
    std::filesystem::rename(temp, file, ignored);
    // A failed rename leaves the temporary file, which is then removed; the encoded bytes are
    // returned either way, so a failed cache write does not fail the request.
    if (ignored) std::filesystem::remove(temp, ignored);
    return encoded;
}

std::string PictureFactory::encodeJpeg(cairo_surface_t* surface, int quality) {
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Cairo's RGB24 is a native-endian 32-bit word per pixel: B, G, R, X in memory on little-endian.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixel layout assumes little-endian");
    tjhandle handle = tjInitCompress();
    if (!handle) throw std::runtime_error("TurboJPEG: cannot start a compressor");
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // The stride is passed as the row pitch, so any padding at row ends is skipped; output uses
    // 4:2:0 chroma subsampling and the fast DCT.
    const int rc = tjCompress2(handle, cairo_image_surface_get_data(surface), width, stride, height, TJPF_BGRX,
                               &out, &size, TJSAMP_420, quality, TJFLAG_FASTDCT);
    std::string bytes;
    // The bytes are copied before tjFree releases the buffer, and tjFree runs whether or not
    // compression succeeded.
    if (rc == 0) bytes.assign(reinterpret_cast<const char*>(out), size);
    tjFree(out);
    tjDestroy(handle);
    if (rc != 0) throw std::runtime_error("TurboJPEG: compression failed");
    return bytes;
}

std::string PictureFactory::encodePng(cairo_surface_t* surface) {
    std::string bytes;
    cairo_surface_write_to_png_stream(surface, appendToString, &bytes);
    return bytes;
}

}  // namespace endpoint
