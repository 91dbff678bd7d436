/*
 * Builds the phone's grid on the phone grid profile and supplies the phone versions of the
 * single-page viewer and the legal pages screen that the base grid asks for.
 */
#include "screens/ViewController.h"

#include "promotion/MoreViewController.h"
#include "screens/SinglePageViewController.h"

ViewController::ViewController() : ThumbnailGridController(GridProfile::phone()) {}

std::shared_ptr<platform::ViewController> ViewController::makeSinglePageViewController(json list, int index)
{
    auto viewer = std::make_shared<SinglePageViewController>();
    viewer->setImageList(std::move(list));
    viewer->setCurrentImage(index);
    return viewer;
}

void ViewController::presentLegalPages() { presentViewController(std::make_shared<MoreViewController>(), true); }
