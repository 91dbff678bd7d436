#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/host/DesktopWindow.h"

struct SDL_Window;

namespace platform {

// The desktop window on SDL. Only this folder uses SDL; it is built into the window module.
class SdlWindow : public DesktopWindow {
public:
    static std::unique_ptr<SdlWindow> open(const std::string& title, Size screenPoints, double screenScale,
                                           std::string* error = nullptr);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    void present(const std::uint8_t* pixels, int pixelWidth, int pixelHeight, int stride) override;
    std::vector<HostEvent> poll(double seconds) override;
    double zoom() const override { return zoom_; }
    int eventDescriptor() const override { return eventDescriptor_; }

private:
    SdlWindow() = default;
    Point toPoints(int x, int y) const;

    SDL_Window* window_ = nullptr;
    Size points_;
    double zoom_ = 1;
    int eventDescriptor_ = -1;
    unsigned long xWindow_ = 0;  // the X window, when on X
    bool buttonDown_ = false;
    bool minimized_ = false;
};

}  // namespace platform
