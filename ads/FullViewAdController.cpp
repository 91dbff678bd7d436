#include "ads/FullViewAdController.h"

void FullViewAdController::callPageBrowseAdCallWithViewController(const std::shared_ptr<platform::ViewController>& controller)
{
    adShowerController_ = controller;
}
