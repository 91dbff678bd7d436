#include "platform/host/Host.h"

#include <locale.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/graphics/TextLayout.h"
#include "platform/host/TerminationSignals.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

double secondsNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// When no frame is wanted the loop sleeps until input, I/O, a due timer or a signal (its handler
// wakes the loop) ends the wait: nothing else needs a look.
constexpr double kIdleWait = RunLoop::kForever;
// The display's pace: a frame is due this long after the last one began, whatever its work took.
constexpr double kFrameInterval = 1.0 / 60;
// How long the termination path may keep the loop turning for what it sent (the stay-time report):
// long enough for a reply over a kept connection, short enough that with a silent server the
// process ends within a second and a half of being asked to.
constexpr double kTerminationGrace = 1.0;
constexpr double kGraceStep = 0.05;
// The first frame costs tens of milliseconds (fresh pages, the window's first present): while an
// endpoint call (a POST) is in flight, or what a reply delivered is still to run, it waits up to
// this long after the window came, so that a reply has its follow-up requests (the thumbnails) sent
// at once, not after the frame. Pictures in flight do not hold it: they would only move the frame's
// cost to after they arrive.
constexpr double kFirstFrameHold = 0.1;

// The window's library sets the process's locale from the environment for a moment while it
// opens, on its own thread: this thread formats and reads numbers in a "C" locale of its own, out
// of that reach (a comma locale would turn 1.5 into "1,500000", and "1.5" into 1).
void settleLocale()
{
    static const locale_t numbers = newlocale(LC_ALL_MASK, "C", nullptr);
    if (numbers)
        uselocale(numbers);
}

}  // namespace

bool Host::configure(const HostOptions& options, std::string* error)
{
    auto fail = [&](const std::string& m) {
        if (error)
            *error = m;
        return false;
    };
    if (!Device::select(options.device))
        return fail("unknown device \"" + options.device + "\"");
    Image::setScreenScale(Device::current().scale);
    if (!options.home.empty()) {
        AppHome::setRoot(files::expandTilde(options.home));
        if (!files::isDirectory(AppHome::documentsDirectory()))
            return fail("cannot use \"" + options.home + "\" as the app's home");
    }
    std::string why;
    if (!options.settings.empty() && !Bundle::main().overrideSettings(files::expandTilde(options.settings), &why))
        return fail("cannot read the settings file \"" + options.settings + "\" (" + why + ")");
    // A write killed half-way leaves its temporary file; nothing else would ever remove it.
    files::removeLeftoverTemporaries(AppHome::root());
    return true;
}

Host::AppHooks Host::applicationHooks()
{
    return {[] { Application::shared().launch(); }, [] { Application::shared().terminate(); },
            [] { Application::shared().enterBackground(); }, [] { Application::shared().enterForeground(); }};
}

int Host::main(int argc, const char* const* argv, std::shared_ptr<ApplicationDelegate> delegate)
{
    Application::shared().setDelegate(std::move(delegate));
    return main(argc, argv, applicationHooks());
}

int Host::main(int argc, const char* const* argv, AppHooks hooks)
{
    // Before the settings file is read, which may take long.
    TerminationSignals::install();
    std::string error;
    auto options = HostOptions::parse(argc, argv, &error);
    if (!options || !configure(*options, &error)) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), HostOptions::usage().c_str());
        return 2;
    }
    return Host(*options, std::move(hooks)).run();
}

Host::Host(HostOptions options, AppHooks hooks) : options_(std::move(options)), hooks_(std::move(hooks)) {}

Host::~Host()
{
    if (openingThread_.joinable())
        openingThread_.join();
}

// Opening a window takes tens of milliseconds (its library's start, the display's replies). When
// the display is known to answer, the window opens on a thread of its own while the app launches;
// otherwise here, so that a missing display ends the program before the app starts.
bool Host::startOpeningWindow()
{
    // Its first frame draws text: the fonts are read meanwhile.
    TextLayout::prepareFonts();
    const DeviceProfile& device = Device::current();
    std::string title = Bundle::main().infoString("CFBundleDisplayName");
    if (title.empty())
        title = "HD Wallpapers";
    title += " - " + device.profileName;
    auto open = [title, size = device.screenSize, scale = device.scale] {
        OpenedWindow opened;
        opened.window = DesktopWindow::open(title, size, scale, &opened.error);
        return opened;
    };
    if (std::shared_ptr<void> display = DesktopWindow::reachDisplay()) {
        std::promise<OpenedWindow> opened;
        opening_ = opened.get_future();
        // The loop sleeps meanwhile (replies still come in): the window's arrival wakes it.
        openingThread_ = std::thread([open, display, opened = std::move(opened)]() mutable {
            try {
                opened.set_value(open());
            } catch (...) {
                opened.set_exception(std::current_exception());
            }
            RunLoop::wakeForIo();
        });
        return true;
    }
    return takeWindow(open());
}

Host::OpenedWindow Host::takeOpenedWindow()
{
    OpenedWindow opened = opening_.get();
    openingThread_.join();
    return opened;
}

// False (with the reason on stderr) when it could not open.
bool Host::takeWindow(OpenedWindow opened)
{
    window_ = std::move(opened.window);
    if (!window_)
        std::fprintf(stderr, "cannot open a window (%s); --headless runs without one\n", opened.error.c_str());
    return window_ != nullptr;
}

int Host::run()
{
    settleLocale();  // before any other thread starts
    // Before the window's thread starts (a no-op when main() installed them already).
    TerminationSignals::install();
    if (!options_.headless && !startOpeningWindow()) {
        TerminationSignals::uninstall();
        return 1;
    }
    Renderer::installSnapshotter();
    RunLoop& loop = RunLoop::main();
    const RunLoop::Handle launch = hooks_.launch ? loop.post(hooks_.launch) : 0;
    int status = 0;
    double frameDue = 0;
    double windowCame = -1;
    auto firstFrameHeld = [&] {
        if (frame_ || secondsNow() >= windowCame + kFirstFrameHold)
            return false;
        if (loop.nextDueIn() == 0)
            return true;
        const auto running = UrlLoader::current().runningConnections();
        return std::any_of(running.begin(), running.end(), [](const auto& c) { return c->request().method == "POST"; });
    };

    while (!quitRequested_ && !loop.quitRequested()) {
        if (TerminationSignals::take())
            break;
        if (window_) {
            const std::vector<HostEvent> events = window_->poll(0);
            for (std::size_t i = 0; i < events.size(); ++i) {
                // Moves that queued up together would reach the app with one timestamp and spoil
                // the release velocity of a drag: deliver only the latest.
                if (events[i].kind == HostEvent::Kind::PointerMove && i + 1 < events.size() &&
                    events[i + 1].kind == HostEvent::Kind::PointerMove)
                    continue;
                handle(events[i]);
            }
        }
        if (quitRequested_)
            break;
        // A frame that is wanted waits for its time, not longer; input that comes meanwhile is
        // taken at once and shows in that frame. The window's events were all taken just above,
        // from its library's queue and from what its connection had read, so what comes next makes
        // the connection readable and ends the wait.
        const bool drawing = window_ && !background_;
        double wait = kIdleWait;
        if (drawing && needsFrame())
            wait = firstFrameHeld() ? windowCame + kFirstFrameHold - secondsNow() : std::max(0.0, frameDue - secondsNow());
        loop.runOnce(wait, window_ ? window_->eventDescriptor() : -1);
        if (opening_.valid() && opening_.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
            !takeWindow(takeOpenedWindow())) {
            status = 1;
            break;
        }
        if (window_ && windowCame < 0)
            windowCame = secondsNow();
        if (window_ && !background_ && secondsNow() >= frameDue && !firstFrameHeld()) {
            const double began = secondsNow();
            if (redrawIfNeeded())
                frameDue = began + kFrameInterval;
        }
    }
    // Ended before its first turn (a signal during start-up): the app never launches.
    loop.cancel(launch);
    finish();
    TerminationSignals::uninstall();
    return status;
}

// Quitting is prompt: the window goes first, every load and decode in flight is cancelled, and
// only what the termination path itself sends (the stay-time report) gets a short grace, during
// which nothing new starts.
void Host::finish()
{
    if (opening_.valid())
        takeOpenedWindow();
    window_.reset();
    if (touch_) {
        if (Window* w = Window::keyWindow())
            w->touchCancel(*touch_);
        touch_.reset();
    }
    ImageDecoder::shutdown();
    for (const auto& connection : UrlLoader::current().runningConnections())
        connection->cancel();
    if (hooks_.terminate)
        hooks_.terminate();
    const std::vector<std::shared_ptr<UrlConnection>> sent = UrlLoader::current().runningConnections();
    UrlLoader::refuseNewLoads();
    RunLoop& loop = RunLoop::main();
    // What the termination path scheduled for now (saving settings) still runs.
    loop.runReady();
    const double end = loop.now() + kTerminationGrace;
    auto sending = [&] {
        return std::any_of(sent.begin(), sent.end(), [](const auto& c) { return c->isRunning(); });
    };
    while (sending() && loop.now() < end) {
        if (loop.clock().isVirtual())
            loop.advance(kGraceStep);
        else
            loop.runOnce(kGraceStep);
    }
    if (!options_.screenshot.empty()) {
        // Only the frame is needed, not the window.
        exposed_ = true;
        redrawIfNeeded();
        if (!frame_ || !frame_->writePng(options_.screenshot))
            std::fprintf(stderr, "cannot write the screenshot \"%s\"\n", options_.screenshot.c_str());
    }
}

void Host::handle(const HostEvent& e)
{
    Window* w = Window::keyWindow();
    switch (e.kind) {
    case HostEvent::Kind::PointerDown:
        if (w && !touch_)
            touch_ = w->touchDown(e.point);
        break;
    case HostEvent::Kind::PointerMove:
        if (w && touch_)
            w->touchMove(*touch_, e.point);
        break;
    case HostEvent::Kind::PointerUp:
        if (w && touch_)
            w->touchUp(*touch_, e.point);
        touch_.reset();
        break;
    case HostEvent::Kind::Wheel:
        scrollAt(e.point, e.delta);
        break;
    case HostEvent::Kind::Key:
        scrollByKey(e.point, e.key);
        break;
    case HostEvent::Kind::Close:
        quitRequested_ = true;
        break;
    case HostEvent::Kind::Minimized:
        if (!background_) {
            background_ = true;
            if (touch_ && w)
                w->touchCancel(*touch_);
            touch_.reset();
            if (hooks_.background)
                hooks_.background();
        }
        break;
    case HostEvent::Kind::Restored:
        if (background_) {
            background_ = false;
            exposed_ = true;
            if (hooks_.foreground)
                hooks_.foreground();
        }
        break;
    case HostEvent::Kind::Exposed:
        exposed_ = true;
        break;
    }
}

bool Host::needsFrame() const
{
    return !frame_ || exposed_ || moving_ || View::displayGeneration() != drawnGeneration_ ||
           ViewAnimation::anyRunning();
}

bool Host::redrawIfNeeded()
{
    const std::uint64_t generation = View::displayGeneration();
    if (!needsFrame())
        return false;
    const DeviceProfile& device = Device::current();
    if (!frame_ || frame_->size() != device.screenSize || frame_->scale() != device.scale)
        frame_ = std::make_unique<Canvas>(device.screenSize, device.scale, true);
    moving_ = false;
    if (Window* w = Window::keyWindow())
        moving_ = Renderer::drawFrame(*w, *frame_);
    else
        frame_->clear(Color::black());
    drawnGeneration_ = generation;
    exposed_ = false;
    if (window_)
        window_->present(frame_->pixels(), frame_->pixelWidth(), frame_->pixelHeight(), frame_->stride());
    return true;
}

namespace {

bool shown(const View& v)
{
    for (const View* p = &v; p; p = p->superview())
        if (p->isHidden() || p->alpha() < 0.01)
            return false;
    return true;
}

bool hasRoom(const ScrollView& s)
{
    const Point max = s.maximumOffset();
    return s.isScrollEnabled() && (max.x > 0 || max.y > 0);
}

// Whether a view in front of `v` (and not inside it) would take a touch at `p`, in window
// coordinates. One still sliding into place counts, though a tap passes it until it stops: a
// full-screen ad coming in covers the grid beneath.
bool covered(const View& v, Point p)
{
    for (const View* child = &v; const View* parent = child->superview(); child = parent) {
        const auto& siblings = parent->subviews();
        auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& s) { return s.get() == child; });
        if (it == siblings.end())
            continue;
        for (++it; it != siblings.end(); ++it) {
            const View& front = **it;
            if (!front.isHidden() && front.alpha() >= 0.01 && front.isUserInteractionEnabled() &&
                front.pointInside(front.convertPointFrom(p, nullptr)))
                return true;
        }
    }
    return false;
}

// The front-most scroll view with room to scroll that is not covered at its middle.
ScrollView* frontMostScrollable(View& v)
{
    if (auto* s = dynamic_cast<ScrollView*>(&v); s && shown(*s) && hasRoom(*s)) {
        const Rect b = s->bounds();
        if (!covered(*s, s->convertPointTo({b.midX(), b.midY()}, nullptr)))
            return s;
    }
    for (auto it = v.subviews().rbegin(); it != v.subviews().rend(); ++it)
        if (ScrollView* s = frontMostScrollable(**it))
            return s;
    return nullptr;
}

}  // namespace

ScrollView* Host::scrollViewAt(Point p)
{
    Window* w = Window::keyWindow();
    if (!w)
        return nullptr;
    for (View* v = w->hitTest(p); v; v = v->superview())
        if (auto* s = dynamic_cast<ScrollView*>(v); s && hasRoom(*s))
            return covered(*s, p) ? nullptr : s;
    return nullptr;
}

void Host::scrollTo(ScrollView& s, Point target)
{
    const Point max = s.maximumOffset();
    target = {std::clamp(target.x, 0.0, max.x), std::clamp(target.y, 0.0, max.y)};
    if (s.isPagingEnabled()) {
        const Size page = s.bounds().size;
        if (page.width > 0)
            target.x = std::clamp(std::round(target.x / page.width) * page.width, 0.0, max.x);
        if (page.height > 0)
            target.y = std::clamp(std::round(target.y / page.height) * page.height, 0.0, max.y);
    }
    // Animated, so the scroll ends the way a settled one does (the app settles pages then).
    s.setContentOffset(target, true);
    scrollTarget_ = target;
    scrollView_ = std::static_pointer_cast<ScrollView>(s.shared_from_this());
}

Point Host::scrollBase(ScrollView& s) const
{
    // Notches in quick succession add up rather than restarting from where the view is now.
    if (scrollView_.lock().get() == &s && s.isScrollAnimating())
        return scrollTarget_;
    return s.contentOffset();
}

void Host::scrollAt(Point p, Size delta)
{
    if (ScrollView* s = scrollViewAt(p))
        scrollBy(*s, delta);
}

void Host::scrollBy(ScrollView& s, Size delta)
{
    const Point max = s.maximumOffset();
    // A vertical wheel turns horizontal pages when the view only scrolls sideways.
    if (max.y <= 0 && delta.width == 0)
        delta = {delta.height, 0};
    if (s.isPagingEnabled()) {
        const Size page = s.bounds().size;
        delta = {delta.width == 0 ? 0 : std::copysign(page.width, delta.width),
                 delta.height == 0 ? 0 : std::copysign(page.height, delta.height)};
    }
    const Point base = scrollBase(s);
    scrollTo(s, {base.x + delta.width, base.y + delta.height});
}

void Host::scrollByKey(Point p, HostEvent::ScrollKey key)
{
    ScrollView* s = scrollViewAt(p);
    // Keys also work with the pointer outside any scroll view: the front-most one in sight.
    if (!s && Window::keyWindow())
        s = frontMostScrollable(*Window::keyWindow());
    if (!s)
        return;
    using Key = HostEvent::ScrollKey;
    constexpr double kLine = 40;
    const Size view = s->bounds().size;
    const bool vertical = s->maximumOffset().y > 0;
    const double page = (vertical ? view.height : view.width) * (s->isPagingEnabled() ? 1.0 : 0.9);
    const Point base = scrollBase(*s);
    auto along = [&](double d) { return vertical ? Point{base.x, base.y + d} : Point{base.x + d, base.y}; };
    switch (key) {
    case Key::Up:
    case Key::Left:
        return scrollBy(*s, vertical && key == Key::Up ? Size{0, -kLine} : Size{-kLine, 0});
    case Key::Down:
    case Key::Right:
        return scrollBy(*s, vertical && key == Key::Down ? Size{0, kLine} : Size{kLine, 0});
    case Key::PageUp:
        return scrollTo(*s, along(-page));
    case Key::PageDown:
        return scrollTo(*s, along(page));
    case Key::Home:
        return scrollTo(*s, vertical ? Point{base.x, 0} : Point{0, base.y});
    case Key::End:
        return scrollTo(*s, vertical ? Point{base.x, s->maximumOffset().y} : Point{s->maximumOffset().x, base.y});
    }
}

}  // namespace platform
