#pragma once

#include "screens/SinglePageViewer.h"

// The tablet's full-screen viewer (interface file "SinglePageViewController_iPad").
class SinglePageViewController_iPad : public SinglePageViewer {
public:
    SinglePageViewController_iPad() : SinglePageViewer(SinglePageViewerTraits::tablet()) {}
};
