#include "platform/host/Host.h"

#include <cstdio>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Renderer.h"
#include "platform/host/TerminationSignals.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// How long the loop may wait for work when nothing moves: the bound on input and signal latency.
constexpr double kIdleWait = 0.02;
constexpr double kFrameWait = 1.0 / 60;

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
    if (!options.settings.empty() && !Bundle::main().overrideSettings(files::expandTilde(options.settings)))
        return fail("cannot read the settings file \"" + options.settings + "\"");
    return true;
}

int Host::main(int argc, const char* const* argv, AppHooks hooks)
{
    std::string error;
    auto options = HostOptions::parse(argc, argv, &error);
    if (!options || !configure(*options, &error)) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), HostOptions::usage().c_str());
        return 2;
    }
    return Host(*options, std::move(hooks)).run();
}

Host::Host(HostOptions options, AppHooks hooks) : options_(std::move(options)), hooks_(std::move(hooks)) {}

Host::~Host() = default;

int Host::run()
{
    const DeviceProfile& device = Device::current();
    if (!options_.headless) {
        std::string error;
        std::string title = Bundle::main().infoString("CFBundleDisplayName");
        if (title.empty())
            title = "HD Wallpapers";
        window_ = SdlWindow::open(title + " - " + device.profileName, device.screenSize, device.scale, &error);
        if (!window_) {
            std::fprintf(stderr, "cannot open a window (%s); --headless runs without one\n", error.c_str());
            return 1;
        }
    }
    TerminationSignals::install();
    Renderer::installSnapshotter();
    RunLoop& loop = RunLoop::main();
    if (hooks_.launch)
        loop.post(hooks_.launch);

    while (!quitRequested_ && !loop.quitRequested()) {
        if (TerminationSignals::take())
            break;
        if (window_)
            for (const HostEvent& e : window_->poll(0))
                handle(e);
        if (quitRequested_)
            break;
        loop.runOnce(moving_ || ViewAnimation::anyRunning() ? kFrameWait : kIdleWait);
        if (window_ && !background_)
            redrawIfNeeded();
    }
    finish();
    TerminationSignals::uninstall();
    return 0;
}

void Host::finish()
{
    if (touch_) {
        if (Window* w = Window::keyWindow())
            w->touchCancel(*touch_);
        touch_.reset();
    }
    if (hooks_.terminate)
        hooks_.terminate();
    // What the termination path scheduled for now (saving settings) still runs.
    RunLoop::main().runReady();
    if (!options_.screenshot.empty()) {
        exposed_ = true;
        redrawIfNeeded();
        if (!frame_ || !frame_->writePng(options_.screenshot))
            std::fprintf(stderr, "cannot write the screenshot \"%s\"\n", options_.screenshot.c_str());
    }
    window_.reset();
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

bool Host::redrawIfNeeded()
{
    const std::uint64_t generation = View::displayGeneration();
    if (frame_ && !exposed_ && !moving_ && generation == drawnGeneration_ && !ViewAnimation::anyRunning())
        return false;
    const DeviceProfile& device = Device::current();
    if (!frame_ || frame_->size() != device.screenSize || frame_->scale() != device.scale)
        frame_ = std::make_unique<Canvas>(device.screenSize, device.scale, true);
    frame_->clear(Color::black());
    moving_ = false;
    if (Window* w = Window::keyWindow())
        moving_ = Renderer::drawTree(*w, *frame_);
    drawnGeneration_ = generation;
    exposed_ = false;
    if (window_)
        window_->present(frame_->pixels(), frame_->pixelWidth(), frame_->pixelHeight(), frame_->stride());
    return true;
}

void Host::scrollAt(Point, Size)
{
    // Scroll views are not part of the view layer yet; wheel input has nothing to move.
}

void Host::scrollByKey(Point, HostEvent::ScrollKey)
{
}

}  // namespace platform
