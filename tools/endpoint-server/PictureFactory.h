#pragma once

#include <cairo.h>

#include <filesystem>
#include <functional>
#include <string>

namespace endpoint {

// Renders pictures on first request and keeps them on disk, so a start stays fast and a second
// request (or a second run on the same folder) costs a file read.
class PictureFactory {
public:
    enum class Format { Jpeg, Png };

    explicit PictureFactory(std::filesystem::path cacheDir);

    // The encoded picture stored under name (a relative path made by the server, never by a client),
    // drawn by paint on a width x height surface when it is not cached yet.
    std::string picture(const std::string& name, int width, int height, Format format,
                        const std::function<void(cairo_t*)>& paint);

    static std::string encodeJpeg(cairo_surface_t* surface, int quality);
    static std::string encodePng(cairo_surface_t* surface);

private:
    std::filesystem::path cacheDir_;
};

}  // namespace endpoint
