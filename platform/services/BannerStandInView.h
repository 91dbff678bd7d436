#pragma once

#include <deque>
#include <string>

#include "platform/ui/View.h"

namespace platform {

// How a stand-in ad network answers one banner request.
struct AdAnswer {
    enum class Kind { Loads, Fails, Silent };
    Kind kind = Kind::Loads;
    std::string error;  // for Fails

    static AdAnswer loads() { return {Kind::Loads, {}}; }
    static AdAnswer fails(std::string error = "No ad available") { return {Kind::Fails, std::move(error)}; }
    // The network never answers this request.
    static AdAnswer silent() { return {Kind::Silent, {}}; }
};

// The answers one stand-in network gives to its requests, in order. When nothing is queued, the
// fallback answers (an ad, unless a test or demo says otherwise).
class AdScript {
public:
    void push(AdAnswer answer) { queued_.push_back(std::move(answer)); }
    void nextLoads() { push(AdAnswer::loads()); }
    void nextFails(std::string error = "No ad available") { push(AdAnswer::fails(std::move(error))); }
    void nextSilent() { push(AdAnswer::silent()); }
    void setFallback(AdAnswer answer) { fallback_ = std::move(answer); }

    // The answer to the next request.
    AdAnswer take();
    // Requests answered (or left silent) so far.
    int requestCount() const { return requests_; }
    std::size_t queuedCount() const { return queued_.size(); }
    void reset() { *this = AdScript{}; }

private:
    std::deque<AdAnswer> queued_;
    AdAnswer fallback_ = AdAnswer::loads();
    int requests_ = 0;
};

// What the stand-in banner views share: a request is answered on a later loop turn from the
// network's script (never from inside the call), and while the view holds an ad it draws a plain
// strip naming its network, so a run of the app shows which network fills the banner.
class BannerStandInView : public View {
public:
    ~BannerStandInView() override;

    bool hasAd() const { return hasAd_; }
    // The network's name as drawn on the strip.
    const std::string& networkName() const { return network_; }
    // Whether a request is waiting for its answer.
    bool isLoading() const { return pending_ != 0; }

    void draw(Canvas& canvas) override;

protected:
    BannerStandInView(Rect frame, std::string network, AdScript& script, Color color);

    // Starts a request; a request still waiting is replaced. The answer comes on a later turn.
    void startRequest();
    // Fails a request on a later turn without asking the script (the view cannot ask the network).
    void failRequest(std::string error);
    void cancelRequest();

    // The answer, delivered on a later turn while the view still exists.
    virtual void adLoaded() = 0;
    virtual void adFailed(const std::string& error) = 0;

private:
    void deliver(AdAnswer answer);

    std::string network_;
    AdScript& script_;
    Color color_;
    bool hasAd_ = false;
    std::uint64_t pending_ = 0;
};

}  // namespace platform
