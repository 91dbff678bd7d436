#pragma once

#include "platform/ui/ViewController.h"

// The tablet home grid, loaded from the interface file "ViewController_iPad". Its screen is not
// built yet: start-up only needs the class.
class ViewController_iPad : public platform::ViewController {
public:
    ViewController_iPad() : platform::ViewController("ViewController_iPad") {}
    std::string className() const override { return "ViewController_iPad"; }
};
