#pragma once

#include "platform/ui/ViewController.h"

// The phone home grid, loaded from the interface file "ViewController". Its screen is not built
// yet: start-up only needs the class.
class ViewController : public platform::ViewController {
public:
    ViewController() : platform::ViewController("ViewController") {}
    std::string className() const override { return "ViewController"; }
};
