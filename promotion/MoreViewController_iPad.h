#pragma once

#include "promotion/MoreViewController.h"

// The legal page on the tablet: its own interface file, the close button where that file puts it,
// and the text wrapped at the page's width.
class MoreViewController_iPad : public MoreViewController {
public:
    MoreViewController_iPad();

    std::string className() const override { return "MoreViewController_iPad"; }

protected:
    double closeButtonY(double fileY) const override;
    platform::Rect textLabelFrame() const override;
};
