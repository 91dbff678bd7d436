/*
 * Shows the cached featured app as a full-screen picture on the key window.
 * featureAdViewADConfigure reads the list and picture, copies the first entry's app id, link and
 * URL scheme into user defaults, builds a picture button with a close button inside it, and slides
 * itself up. Taps on the picture stay off until a timer calls viewTouchEnable. A tap on the
 * picture opens the store page when it can, else the stored link, and then closes through
 * cancelButtonPressed, which is the path that removes the ad. Callers must own the ad through a
 * shared_ptr, since several methods call shared_from_this.
 */
#include "ads/FeatureAd.h"

#include <cmath>

#include "platform/foundation/JsonValue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewAnimation.h"
#include "services/ServerLink.h"
#include "services/util/ReadNWrite.h"

using platform::JsonValue;
using platform::UserDefaults;

namespace {

// Written as text; a value the entry lacks removes the default, so no stale app is opened.
void storeDefault(const std::string& key, const json& value)
{
    auto& defaults = UserDefaults::standard();
    if (value.is_null())
        defaults.removeObjectForKey(key);
    else
        defaults.setString(key, JsonValue::textValue(value));
}

// Decoded no larger than the screen needs.
platform::ImagePtr screenPicture(const std::string& bytes)
{
    // Decoded at pixel size: a 375x667 screen at scale 2 asks for 750x1334 pixels. A result larger
    // than 375x667 points is then scaled down to the screen.
    const platform::Size screen = platform::Screen::bounds().size;
    const double scale = platform::Screen::scale();
    auto picture = platform::Image::decode(bytes, scale, platform::Size{screen.width * scale, screen.height * scale},
                                           platform::Image::screenPixelLimit());
    if (picture && (picture->size().width > screen.width || picture->size().height > screen.height))
        picture = picture->scaledTo(screen);
    return picture;
}

}  // namespace

FeatureAd::FeatureAd() = default;

FeatureAd::~FeatureAd() { platform::RunLoop::main().cancelAll(this); }

void FeatureAd::featureAdViewADConfigure()
{
    const json list = ReadNWrite::readFromDoucmentDirectory("featureAdList");
    // Every early return comes before the buttons and defaults are made, leaving the ad unbuilt
    // and off the window.
    if (!list.is_array() || list.empty())
        return;
    auto bytes = getImageData("featureAppImage");
    // A missing file has already run cancelButtonPressed inside getImageData.
    if (!bytes)
        return;
    // A picture that cannot be decoded would leave a blank screen with an invisible close area.
    picture_ = screenPicture(*bytes);
    if (!picture_)
        return;
    platform::Window* key = platform::Application::shared().keyWindow();
    if (!key)
        return;
    // The key window is held only weakly in window_; being added to it is what keeps the ad alive
    // while shown.
    auto window = std::static_pointer_cast<platform::Window>(key->shared_from_this());

    imageAdButton_ = std::make_shared<platform::Button>();
    cancelButton_ = std::make_shared<platform::Button>();

    // Only the first entry is used, and keys it lacks are removed from the defaults.
    const json& first = list[0];
    storeDefault("featureAppId", JsonValue::member(first, "appId"));
    storeDefault("clickLink", JsonValue::member(first, "app_itunesLink"));
    storeDefault("featureAppUrlscheme", JsonValue::member(first, "app_urlscheme"));

    setFrame(platform::Screen::bounds());
    setUserInteractionEnabled(true);
    const json& position = JsonValue::member(first, "cancel_position");
    // Only the exact text "left" puts the close area on the left. Anything else, missing included,
    // puts it on the right.
    adSetup(position.is_string() && position.get<std::string>() == "left" ? 0 : 1);

    addSubview(imageAdButton_);
    imageAdButton_->addSubview(cancelButton_);

    const platform::Rect windowBounds = window->bounds();
    setCenter({windowBounds.width() / 2, windowBounds.height() / 2});
    window_ = window;
    window->addSubview(shared_from_this());

    // The picture ignores taps until viewTouchEnable runs, kTouchDelay seconds later.
    imageAdButton_->setUserInteractionEnabled(false);

    // Slide up from below the screen.
    platform::Rect target = frame();
    target.origin = {std::trunc(target.x()), std::trunc(target.y())};
    platform::Rect start = target;
    // Starts at y twice its height, so a 667-high ad starts at 1334, off screen, then animates to
    // its truncated target over kSlideDuration.
    start.origin.y = 2 * target.height();
    setFrame(start);
    platform::ViewAnimation::begin("version");
    platform::ViewAnimation::setDuration(kSlideDuration);
    setFrame(target);
    platform::ViewAnimation::commit();

    // The timer holds only a weak reference, and the destructor cancels it, so a closed ad is
    // neither kept alive nor called.
    std::weak_ptr<View> weak = weak_from_this();
    platform::RunLoop::main().after(
        kTouchDelay,
        [weak] {
            if (auto self = std::static_pointer_cast<FeatureAd>(weak.lock()))
                self->viewTouchEnable();
        },
        this);
}

void FeatureAd::adSetup(int position)
{
    const platform::Size screen = platform::Screen::bounds().size;
    // Example: on a screen 375 wide, the right-hand close area is the 100x100 square at x 275.
    cancelButton_->setFrame(position == 0 ? platform::Rect{0, 0, kCloseAreaSize, kCloseAreaSize}
                                          : platform::Rect{screen.width - kCloseAreaSize, 0, kCloseAreaSize,
                                                           kCloseAreaSize});
    imageAdButton_->setFrame({0, 0, screen.width, screen.height});
    imageAdButton_->setBackgroundImage(picture_, platform::ControlState::Normal);
    imageAdButton_->setAdjustsImageWhenHighlighted(false);
    // The actions capture the ad weakly because the ad owns the buttons.
    std::weak_ptr<View> weak = weak_from_this();
    imageAdButton_->addAction(platform::ControlEvent::TouchUpInside, [weak](View*) {
        if (auto self = std::static_pointer_cast<FeatureAd>(weak.lock()))
            self->imageAdButtonPressed();
    });
    cancelButton_->addAction(platform::ControlEvent::TouchUpInside, [weak](View*) {
        if (auto self = std::static_pointer_cast<FeatureAd>(weak.lock()))
            self->cancelButtonPressed();
    });
}

void FeatureAd::viewTouchEnable()
{
    if (imageAdButton_)
        imageAdButton_->setUserInteractionEnabled(true);
}

void FeatureAd::imageAdButtonPressed()
{
    // Keeps the ad alive to the end of this method, since cancelButtonPressed takes it off the
    // window.
    auto self = shared_from_this();  // closing takes the ad off the window
    auto& defaults = UserDefaults::standard();
    const std::string appId = defaults.stringForKey("featureAppId").value_or("");
    // The store page needs the page type to be available, a controller, and a stored app id.
    // Otherwise the stored link is opened, which is an empty string when none is stored.
    if (platform::StoreProductViewController::isAvailable() && controller_ && !appId.empty())
        appDetailsOpenWithAppId(appId);
    else
        ServerLink::open(defaults.stringForKey("clickLink").value_or(""));
    cancelButtonPressed();
}

void FeatureAd::cancelButtonPressed()
{
    auto self = shared_from_this();
    if (auto window = window_.lock())
        for (const auto& view : window->subviews())
            view->setUserInteractionEnabled(true);
    removeFromSuperview();
}

std::optional<std::string> FeatureAd::getImageData(const std::string& fileName)
{
    auto data = platform::files::read(ReadNWrite::cacheFilePath(fileName));
    if (!data)
        cancelButtonPressed();
    return data;
}

void FeatureAd::appDetailsOpenWithAppId(const std::string& appId)
{
    if (!controller_)
        return;
    auto page = std::make_shared<platform::StoreProductViewController>();
    // The page reports to the ad as its delegate, and productViewControllerDidFinish dismisses it.
    page->setDelegate(std::static_pointer_cast<FeatureAd>(shared_from_this()));
    page->loadProduct(appId, [](bool, const std::string&) {});
    controller_->presentViewController(page, true);
}

void FeatureAd::productViewControllerDidFinish(platform::StoreProductViewController& controller)
{
    controller.dismissViewController(true);
}
