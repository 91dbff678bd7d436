#include "promotion/MoreViewController_iPad.h"

MoreViewController_iPad::MoreViewController_iPad() : MoreViewController("MoreViewController_iPad") {}

double MoreViewController_iPad::closeButtonY(double fileY) const { return fileY; }

platform::Rect MoreViewController_iPad::textLabelFrame() const
{
    // 8 points in from both sides of the page, so the text wraps at its width.
    const double width = textScroller() ? textScroller()->bounds().width() : 0;
    return {8, 0, std::max(0.0, width - 16), 0};
}
