#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

namespace endpoint {

// Draws the sample pictures. Every scene is laid out relative to the surface size, so a thumbnail,
// a phone and a tablet picture of the same wallpaper show the same picture.
class WallpaperPainter {
public:
    static constexpr int kStyleCount = 13;

    // style picks the kind of scene (one per sample category), seed varies colours and layout.
    static void paintScene(cairo_t* cr, int width, int height, int style, uint32_t seed);

    // A square icon: the scene clipped to a rounded square.
    static void paintIcon(cairo_t* cr, int size, int style, uint32_t seed);

    // An app icon with the app's initial on a gradient.
    static void paintAppIcon(cairo_t* cr, int size, uint32_t seed, const std::string& initial);

    // A full-screen promotion picture for the featured app, with a close mark in the middle of the
    // top corner square of closeArea pixels (top left or top right).
    static void paintPromotion(cairo_t* cr, int width, int height, uint32_t seed, const std::string& title,
                               bool closeOnLeft, double closeArea);
};

}  // namespace endpoint
