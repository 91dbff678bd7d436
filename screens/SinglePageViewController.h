#pragma once

#include "screens/SinglePageViewer.h"

// The phone's full-screen viewer (interface file "SinglePageViewController").
class SinglePageViewController : public SinglePageViewer {
public:
    SinglePageViewController() : SinglePageViewer(SinglePageViewerTraits::phone()) {}
};
