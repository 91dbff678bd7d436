#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace platform {

// Stand-in for the Appsfire ad network's client: the connection the app makes at launch with its
// token, secret key and feature set. No network: which modal ad types are available is set with
// setModalAdAvailable() (tests, demos; none by default), and none is before connect().
class AppsfireClient {
public:
    static void connect(const std::string& token, const std::string& secretKey, int features);
    static bool isConnected();
    static const std::string& token();
    static bool hasSecretKey();
    static int features();

    // 1 when a modal ad of the type can be shown now, else 0.
    static int modalAdAvailable(int type);
    // Presents an available modal ad of the type modally from `controller`, as a panel with a
    // close button; nothing when none is available or the controller cannot present now.
    static void requestModalAd(int type, const std::shared_ptr<ViewController>& controller);
    // The types of the modal ads presented so far, in order.
    static const std::vector<int>& presentedModalAds();

    static void setModalAdAvailable(int type, bool available);
    static void reset();  // tests
};

}  // namespace platform
