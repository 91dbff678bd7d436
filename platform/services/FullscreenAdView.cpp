/*
 * Builds the full-screen ad panel and the ways it is put up. The constructor lays out a title, a
 * note and a close button. The button calls close(), which runs the close handler once or, with no
 * handler, just removes the panel. showInView and showOnKeyWindow add the panel with a handler
 * that removes it and then calls the caller's callback. FullscreenAdViewController instead uses
 * the panel as its view and dismisses itself on close.
 */
#include "platform/services/FullscreenAdView.h"

#include "platform/foundation/Screen.h"
#include "platform/ui/Window.h"

namespace platform {

FullscreenAdView::FullscreenAdView(Rect frame, const std::string& network) : View(frame), network_(network)
{
    const double width = frame.width();
    const double height = frame.height();
    setBackgroundColor(Color::rgba(0.13, 0.15, 0.2));
    setUserInteractionEnabled(true);
    setAutoresizingMask(AutoresizeFlexibleWidth | AutoresizeFlexibleHeight);

    // The title sits just above the vertical middle and the note just below it. For a 480-high
    // frame the title spans 200 to 240 and the note starts at 244.
    title_ = std::make_shared<Label>(Rect{20, height / 2 - 40, width - 40, 40});
    title_->setText(network);
    title_->setFont(Font::boldSystemFont(28));
    title_->setTextColor(Color::whiteColor());
    title_->setTextAlignment(TextAlignment::Center);
    addSubview(title_);

    auto note = std::make_shared<Label>(Rect{20, height / 2 + 4, width - 40, 24});
    note->setText("Full-screen ad");
    note->setFont(Font::systemFont(15));
    note->setTextColor(Color::white(0.75));
    note->setTextAlignment(TextAlignment::Center);
    addSubview(note);

    close_ = std::make_shared<Button>(Rect{width - 80, 20, 70, 36});
    close_->setTitle("Close");
    close_->setTitleColor(Color::whiteColor());
    close_->setTitleFont(Font::boldSystemFont(15));
    close_->setBackgroundColor(Color::white(1, 0.2));
    close_->setCornerRadius(8);
    // Placed 80 points in from the right edge; the flexible left margin keeps it there as the
    // panel resizes.
    close_->setAutoresizingMask(AutoresizeFlexibleLeftMargin);
    close_->addAction(ControlEvent::TouchUpInside, [this](View*) { close(); });
    addSubview(close_);
}

void FullscreenAdView::close()
{
    auto self = shared_from_this();  // the handler may drop the last reference
    // Moving the handler out makes it run at most once; a later tap only removes the panel.
    auto handler = std::move(onClose_);
    onClose_ = nullptr;
    if (handler)
        handler();
    else
        removeFromSuperview();
}

std::shared_ptr<FullscreenAdView> FullscreenAdView::showInView(const std::shared_ptr<View>& view,
                                                               const std::string& network,
                                                               std::function<void()> closed)
{
    if (!view)
        return nullptr;
    auto panel = std::make_shared<FullscreenAdView>(view->bounds(), network);
    View* raw = panel.get();
    // The panel owns its handler, so the handler captures a raw pointer rather than a shared one.
    // close() keeps the panel alive while the handler runs.
    panel->setCloseHandler([raw, closed = std::move(closed)] {
        raw->removeFromSuperview();
        if (closed)
            closed();
    });
    view->addSubview(panel);
    return panel;
}

std::shared_ptr<FullscreenAdView> FullscreenAdView::showOnKeyWindow(const std::string& network,
                                                                    std::function<void()> closed)
{
    Window* window = Window::keyWindow();
    if (!window)
        return nullptr;
    return showInView(window->shared_from_this(), network, std::move(closed));
}

FullscreenAdViewController::FullscreenAdViewController(std::string network, std::function<void()> closed)
    : network_(std::move(network)), closed_(std::move(closed))
{
}

void FullscreenAdViewController::loadView()
{
    auto panel = std::make_shared<FullscreenAdView>(Screen::bounds(), network_);
    panel->setCloseHandler([this] {
        auto self = shared_from_this();
        // Taken out so it runs once. self keeps the controller alive through the dismissal until
        // closed has run.
        auto closed = std::move(closed_);
        closed_ = nullptr;
        dismissViewController(true);
        if (closed)
            closed();
    });
    setView(panel);
}

}  // namespace platform
