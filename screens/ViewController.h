#pragma once

#include "screens/ThumbnailGridController.h"

// The phone's thumbnail grid, from the interface file "ViewController".
class ViewController : public ThumbnailGridController {
public:
    ViewController();
    std::string className() const override { return "ViewController"; }

protected:
    std::shared_ptr<platform::ViewController> makeSinglePageViewController(json list, int index) override;
    void presentLegalPages() override;
};
