/*
 * Keeps one static stack of offscreen canvases: begin pushes one, current and image read the top,
 * and end pops it, so drawing resumes on the enclosing canvas once a nested one ends.
 */
#include "platform/graphics/ImageContext.h"

#include <vector>

namespace platform {

namespace {

std::vector<std::unique_ptr<Canvas>>& stack()
{
    static std::vector<std::unique_ptr<Canvas>> contexts;
    return contexts;
}

}  // namespace

void ImageContext::begin(Size size, bool opaque, double scale)
{
    // A scale of zero or less takes the main screen's scale instead.
    stack().push_back(std::make_unique<Canvas>(size, scale > 0 ? scale : Image::screenScale(), opaque));
}

Canvas* ImageContext::current()
{
    return stack().empty() ? nullptr : stack().back().get();
}

std::shared_ptr<Image> ImageContext::image()
{
    Canvas* c = current();
    return c ? c->makeImage() : nullptr;
}

void ImageContext::end()
{
    if (!stack().empty())
        stack().pop_back();
}

int ImageContext::depth()
{
    return static_cast<int>(stack().size());
}

}  // namespace platform
