// The viewer's slideshow and its home- and lock-screen preview.
#include "screens/SinglePageViewer.h"

#include "ads/BannerAdController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ViewAnimation.h"

using platform::Screen;
using platform::Transform;
using platform::ViewAnimation;

namespace {

std::string text(const std::string& key)
{
    return platform::Bundle::main().localizedString(key);
}

// The banner sits in the bar's place while a slideshow runs.
void moveBannerBy(double dy)
{
    // Moves the shared banner vertically by dy inside a 0.3-second animation, and does nothing
    // before the banner exists. A start passes +barHeight and a stop -barHeight, so each start
    // needs a matching stop to bring the banner back.
    auto banner = sharedBannerAd();
    if (!banner)
        return;
    ViewAnimation::begin("adView");
    ViewAnimation::setDuration(0.3);
    platform::Rect frame = banner->frame();
    frame.origin.y += dy;
    banner->setFrame(frame);
    ViewAnimation::commit();
}

// The phone's overlay pictures follow the screen's height; the tablet has one pair.
std::string previewPictureName(bool phone, int tag)
{
    // Tag 0 picks the home-screen picture and tag 1 the lock-screen one; any other tag gives an
    // empty name, and the caller then sets no picture.
    if (tag != 0 && tag != 1)
        return "";
    const bool home = tag == 0;
    if (!phone)
        return home ? "Home-Screen-Icon-iPad.png" : "Lock-Screen-iPad.png";
    // Heights are in points and compared exactly: 736 and 667 each get their own pair, 568 gets
    // the 4-inch pair, and any other height, such as 480, falls through to the plain phone pair.
    const double h = Screen::bounds().size.height;
    if (h == 736)
        return home ? "Screen-Builder-Preview-iPhone6Plus.png" : "Lock-Screen-Preview-iPhone6Plus.png";
    if (h == 667)
        return home ? "Screen-Builder-Preview-iPhone6.png" : "Lock-Screen-Preview-iPhone6.png";
    if (h == 568)
        return home ? "Home-Screen-Icon-iPhone5.png" : "Lock-Screen-iPhone5.png";
    return home ? "Home-Screen-Icon-iPhone.png" : "Lock-Screen-iPhone.png";
}

}  // namespace

// ---- Slideshow ----

void SinglePageViewer::slideShowButtonPressed(platform::View*)
{
    buttonPressedGAEvent("SlideShow_Button_Pressed");
    // A missing bar gives a height of 0, so the banner stays where it is when a show starts or
    // stops.
    const double barHeight = buttonHoldrView_ ? buttonHoldrView_->frame().size.height : 0;

    // The button's selected state is the toggle: a selected button means a show is running, and
    // this press stops it.
    if (slideShowButton_ && slideShowButton_->isSelected()) {
        slideShowButton_->setSelected(false);
        setBarShown(true);
        moveBannerBy(-barHeight);
        if (slideShowNotifier_)
            slideShowNotifier_->setText(text("SlideShowEnded"));
        slideShowStopNotifyer();
        // Clearing the flag also makes a pending startShow return without a timer, in case the
        // stop comes before that deferred call runs.
        isSlidePlay_ = false;
        stopSlideShowTimer();
        return;
    }

    // A start is refused while the loading gate fails; the button then stays unselected and
    // nothing moves.
    if (!passesLoadingGate())
        return;
    if (slideShowButton_)
        slideShowButton_->setSelected(true);
    moveBannerBy(barHeight);
    if (slideShowNotifier_)
        slideShowNotifier_->setText(text("SlideShowStarted"));
    slideShowStartNotifyer();
    isSlidePlay_ = true;
    // startShow runs on a later turn of the run loop, after isSlidePlay_ has been set.
    afterDelay(0.0, &SinglePageViewer::startShow);
    setBarShown(false);
}

void SinglePageViewer::startShow()
{
    // A slideshow stopped before this turn came, or one already ticking, needs no timer.
    if (!isSlidePlay_ || slideHsowTimer_)
        return;
    // The timer only refers to the viewer: a viewer that goes stops its own timer.
    std::weak_ptr<SinglePageViewer> weak = std::static_pointer_cast<SinglePageViewer>(shared_from_this());
    // Each kSlideShowInterval tick advances one page. The handle stored here is what stops a
    // second timer from starting.
    slideHsowTimer_ = platform::RunLoop::main().every(kSlideShowInterval, [weak] {
        if (auto self = weak.lock())
            self->changeImage();
    }, this);
}

// Advances one screen-width page with a one-second crossfade. On the last page it ends the show by
// pressing the slideshow button itself.
void SinglePageViewer::changeImage()
{
    auto scroll = singlePageScrollView_;
    if (!scroll)
        return;
    scroll->addCrossfadeTransition(1.0);

    const double W = Screen::bounds().size.width;
    const double x = scroll->contentOffset().x;
    // The current page is the offset divided by the width: with W 320 and x 640, next is 3, and if
    // 3 is below pageCount the offset moves to 960. A zero width uses pageCount instead, so the
    // show stops rather than dividing by zero.
    const int next = W > 0 ? int(x / W + 1) : pageCount();
    if (next < pageCount()) {
        scroll->setContentOffset({x + W, scroll->contentOffset().y}, false);
        // The offset changes without animation, so the end-of-scroll handler is called directly to
        // let the viewer react to the new page.
        scrollViewDidEndScrollingAnimation(*scroll);
    } else {
        slideShowButtonPressed(slideShowButton_.get());
    }
}

// The notice grows from double size at alpha 0 to its normal size at full alpha over one second.
void SinglePageViewer::slideShowStartNotifyer()
{
    auto notifier = slideShowNotifier_;
    if (!notifier)
        return;
    notifier->setAlpha(0);
    notifier->setTransform(Transform::scale(2.0, 2.0));
    ViewAnimation::begin("FadeIn");
    ViewAnimation::setDuration(1.0);
    notifier->setAlpha(1);
    if (slideShowPlayLabel_)
        slideShowPlayLabel_->setAlpha(1);
    notifier->setTransform(Transform());
    ViewAnimation::commit();
    // The fade-out is scheduled from the start of the fade-in, so the notice stays fully shown for
    // about one second.
    afterDelay(2.0, &SinglePageViewer::viewFadeOut);
}

void SinglePageViewer::viewFadeOut()
{
    auto notifier = slideShowNotifier_;
    if (!notifier)
        return;
    ViewAnimation::begin("FadeIn");
    ViewAnimation::setDuration(1.0);
    // Shrinks to half size as it fades out, mirroring the grow of the fade-in.
    notifier->setTransform(Transform::scale(0.5, 0.5));
    notifier->setAlpha(0);
    ViewAnimation::commit();
}

// ---- Home- and lock-screen preview ----

void SinglePageViewer::homeAndLockScreenButtonPressed(platform::View* sender)
{
    // The overlay is made once at the view's size at that moment; later presses only unhide it and
    // set its picture.
    buttonPressedGAEvent("Home_Lock_Button_Pressed");
    if (!passesLoadingGate())
        return;

    if (!homeAndLockScreenViewer_) {
        const platform::Size size = view()->frame().size;
        homeAndLockScreenViewer_ = std::make_shared<platform::ImageView>(platform::Rect{0, 0, size.width, size.height});
        view()->addSubview(homeAndLockScreenViewer_);
        view()->bringSubviewToFront(homeAndLockScreenViewer_.get());
        homeAndLockScreenViewer_->setUserInteractionEnabled(true);
    } else {
        homeAndLockScreenViewer_->setHidden(false);
    }

    setBarShown(false);
    // While the overlay covers the screen, the banner is hidden rather than moved.
    if (auto banner = sharedBannerAd())
        banner->setHidden(true);

    // One overlay serves both previews: the picture is set every time.
    const std::string name = sender ? previewPictureName(traits_.computedLayout, sender->tag()) : "";
    if (!name.empty())
        homeAndLockScreenViewer_->setImage(platform::Image::named(name));
}

void SinglePageViewer::previewButtonPressed(platform::View*)
{
    // A viewer with computedLayout set ignores the press, so only the other layout offers the
    // sheet.
    if (traits_.computedLayout)
        return;
    auto sheet = platform::ActionSheet::make("", std::static_pointer_cast<SinglePageViewer>(shared_from_this()),
                                             text("Cancel"), "", {"Home Screen Preview", "Lock Screen Preview"});
    sheet->setStyle(platform::ActionSheetStyle::BlackOpaque);
    // kPreviewSheetTag marks the sheet so that its answers can be told apart from other sheets'.
    sheet->setTag(kPreviewSheetTag);
    sheet->showInView(view().get());
}

void SinglePageViewer::previewChoice(platform::ActionSheet& sheet, int buttonIndex)
{
    // Cancel closes the sheet with nothing shown and without the loading gate check.
    if (buttonIndex == sheet.cancelButtonIndex())
        return;
    if (!passesLoadingGate())
        return;

    // Made at the screen's size on the first choice and reused after that; every choice unhides
    // it.
    if (!previewImageView_) {
        const platform::Size screen = Screen::bounds().size;
        previewImageView_ = std::make_shared<platform::ImageView>(platform::Rect{0, 0, screen.width, screen.height});
        previewImageView_->setUserInteractionEnabled(true);
        view()->addSubview(previewImageView_);
        view()->bringSubviewToFront(previewImageView_.get());
    }
    previewImageView_->setHidden(false);
    setBarShown(false);

    // The sheet's pictures are the phone's, chosen by the 4-inch height alone.
    const bool tall = Screen::bounds().size.height == 568;
    // Index 0 is the home picture and 1 the lock picture, matching the order of the sheet's
    // titles. Any other index shows the overlay with its previous picture.
    if (buttonIndex == 0)
        previewImageView_->setImage(platform::Image::named(tall ? "Home-Screen-Icon-iPhone5.png" : "Home-Screen-Icon-iPhone.png"));
    else if (buttonIndex == 1)
        previewImageView_->setImage(platform::Image::named(tall ? "Lock-Screen-iPhone5.png" : "Lock-Screen-iPhone.png"));
}
