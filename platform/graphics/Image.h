#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Geometry.h"

namespace platform {

// A decoded picture: premultiplied ARGB32 pixels (Cairo's layout) and a scale
// (pixels per point). Immutable once made; share it with shared_ptr.
class Image {
public:
    // Pictures larger than this many pixels are refused (nullptr), whatever their file size.
    static constexpr std::int64_t kMaxPixels = 40'000'000;

    // What a downloaded picture may declare, by its use: decoding costs time and memory by the
    // declared size, not by the size shown. A cell or an icon: the screen's pixels (at least
    // 2 megapixels); a picture over the whole screen: four times the screen's pixels (at least 4
    // megapixels).
    static std::int64_t thumbnailPixelLimit();
    static std::int64_t screenPixelLimit();

    // JPEG or PNG bytes; nullptr when they are not a picture or declare more than maxPixels.
    // With minPixelSize, a JPEG is decoded scaled down in the DCT to the smallest size still
    // covering it (never upscaled).
    static std::shared_ptr<Image> decode(const std::string& bytes, double scale = 1,
                                         std::optional<Size> minPixelSize = std::nullopt,
                                         std::int64_t maxPixels = kMaxPixels);
    // The same from bytes held elsewhere (a mapped file): a JPEG is read where it lies, so what
    // its decoder skips is never touched; anything else is copied first.
    static std::shared_ptr<Image> decodeInPlace(std::string_view bytes, double scale = 1,
                                                std::optional<Size> minPixelSize = std::nullopt,
                                                std::int64_t maxPixels = kMaxPixels);
    // Whether the bytes are a JPEG or PNG within maxPixels, by their headers alone (no pixel is
    // decoded): for keeping a download that is shown later.
    static bool looksDecodable(const std::string& bytes, std::int64_t maxPixels = kMaxPixels);
    static std::shared_ptr<Image> fromFile(const std::string& path, double scale = 1,
                                           std::optional<Size> minPixelSize = std::nullopt,
                                           std::int64_t maxPixels = kMaxPixels);
    // A bundle picture by name ("Category-BG.jpg", "reloadIcon"): picks the "@2x"/"@3x" variant
    // for the main screen's scale; nullptr when missing.
    static std::shared_ptr<Image> named(const std::string& name);

    // The main screen's scale (pixels per point), which picks bundle variants; the host sets
    // it from the device profile. Until set, the current device profile's scale.
    static void setScreenScale(double scale);
    static double screenScale();

    enum class Pixels { Transparent, Uninitialised };  // the latter for callers that write every pixel
    Image(int pixelWidth, int pixelHeight, double scale, Pixels pixels = Pixels::Transparent);

    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    double scale() const { return scale_; }
    Size size() const { return {width_ / scale_, height_ / scale_}; }  // points

    const std::uint8_t* data() const { return pixels_.data(); }
    std::uint8_t* mutableData()
    {
        opacity_.forget();
        return pixels_.data();
    }
    int stride() const { return width_ * 4; }
    // Whether every pixel is wholly opaque (a JPEG always is): what is beneath it need not be
    // drawn. Worked out once, on first use.
    bool isOpaque() const;

    // A copy scaled to `points` (at this picture's scale), filling it.
    std::shared_ptr<Image> scaledTo(Size points) const;
    // The pixels inside `pixelRect`, clipped to the picture; nullptr when nothing is left.
    std::shared_ptr<Image> cropped(Rect pixelRect) const;

    // Encoded bytes; "" when encoding fails. JPEG drops alpha (transparent parts come out black).
    std::string pngData() const;
    std::string jpegData(int quality = 90) const;

private:
    int width_;
    int height_;
    double scale_;
    // Value-initialises only when asked to (a zero fill costs as much as a decode writing it).
    template <class T>
    struct NoFillAllocator : std::allocator<T> {
        template <class U>
        struct rebind {
            using other = NoFillAllocator<U>;
        };
        template <class U, class... Args>
        void construct(U* p, Args&&... args)
        {
            if constexpr (sizeof...(Args) == 0)
                ::new (static_cast<void*>(p)) U;
            else
                ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };
    std::vector<std::uint8_t, NoFillAllocator<std::uint8_t>> pixels_;
    // What isOpaque found; copied with the pixels.
    struct Opacity {
        enum : std::uint8_t { Unknown, Opaque, Translucent };
        mutable std::atomic<std::uint8_t> known{Unknown};
        Opacity() = default;
        Opacity(const Opacity& o) : known(o.known.load(std::memory_order_relaxed)) {}
        Opacity& operator=(const Opacity& o)
        {
            known.store(o.known.load(std::memory_order_relaxed), std::memory_order_relaxed);
            return *this;
        }
        void forget() { known.store(Unknown, std::memory_order_relaxed); }
    } opacity_;
};

using ImagePtr = std::shared_ptr<Image>;

}  // namespace platform
