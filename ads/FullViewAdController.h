#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

// One request for a full-screen ad, made afresh by the asking screen, which keeps no reference.
// The ad-network mediation is not built yet: a request ends at once with nothing shown.
class FullViewAdController : public std::enable_shared_from_this<FullViewAdController> {
public:
    FullViewAdController() = default;

    // The screen the ad would be shown from (not retained).
    void callPageBrowseAdCallWithViewController(const std::shared_ptr<platform::ViewController>& controller);

    std::shared_ptr<platform::ViewController> adShowerController() const { return adShowerController_.lock(); }

private:
    std::weak_ptr<platform::ViewController> adShowerController_;
};
