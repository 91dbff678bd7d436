/*
 * Builds one app environment per test on the fake network. The constructor fixes the bundle's
 * endpoint host, the phone-4 device, a reachable network and a closed store, and the destructor
 * resets each shared singleton it lists so that state does not carry into the next test. launch()
 * makes a new AppDelegate, installs it on the shared application and launches with the given
 * options. The other helpers seed the store, build catalogue replies in the endpoint's shape and
 * read the fake loader's recorded requests by their multipart method field.
 */
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/BannerAdController.h"
#include "app/AppDelegate.h"
#include "catalogue/RUVuzivezivDB.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/AdColonyClient.h"
#include "platform/services/Analytics.h"
#include "platform/services/AppLovinClient.h"
#include "platform/services/AppsfireClient.h"
#include "platform/services/RevMobClient.h"
#include "platform/ui/Application.h"
#include "tests/support/FakeUrlLoader.h"
#include "tests/support/TempHome.h"

// A fresh app home with the seed's empty store path, a fake network, the phone-4 device, and an
// AppDelegate ready to launch through the application object.
class AppFixture : public testing_support::FakeUrlLoaderTest {
protected:
    AppFixture()
    {
        auto& bundle = platform::Bundle::main();
        bundle.setInfoValue("EndpointHost", "endpoint.test");
        platform::Device::select("phone-4");
        platform::Reachability::injectFlags(platform::Reachability::kReachable);
        RUVuzivezivDB::resetDatabase();
    }
    // The application and the service clients are process-wide, so each is reset here; the bundle
    // reload undoes the constructor's setInfoValue, and the shared banner is detached and dropped
    // before the delegate is.
    ~AppFixture() override
    {
        platform::Application::reset();
        if (auto& banner = sharedBannerAd()) {
            banner->removeFromSuperview();
            banner.reset();
        }
        delegate.reset();
        RUVuzivezivDB::resetDatabase();
        platform::Analytics::shared().reset();
        platform::AdColonyClient::reset();
        platform::RevMobClient::reset();
        platform::AppsfireClient::reset();
        platform::AppLovinClient::reset();
        platform::Bundle::main().reload();
        platform::Device::reset();
        platform::Reachability::clearInjectedFlags();
    }

    void launch(const json& options = json::object())
    {
        // A new delegate per call, so a test that resets the application and launches again works
        // with a fresh one.
        delegate = std::make_shared<AppDelegate>();
        platform::Application::shared().setDelegate(delegate);
        platform::Application::shared().launch(options);
    }

    // For example launchPush({{"type", 1}}) gives {"remoteNotification":{"aps":{"type":1}}}.
    static json launchPush(const json& aps) { return {{"remoteNotification", {{"aps", aps}}}}; }

    // The store holds one active group with two categories.
    void seedCatalogue(double lastSyncSecondsAgo)
    {
        // A throwaway delegate runs the store setup so the database exists before the insert.
        AppDelegate().dataBaseStore();
        RUVuzivezivDB::database()->insertRuVuzivezivGroups_wihtNewStatus(json::array({group("5", "1", {"10", "11"})}),
                                                                          "0");
        // The sync stamp is set relative to the fake clock: 60 seconds ago is fresh, 86400 seconds
        // ago is due.
        platform::UserDefaults::standard().setDate("SYNC_TIME", loop().now() - lastSyncSecondsAgo);
    }

    static json group(const std::string& id, const std::string& active, const std::vector<std::string>& categoryIds)
    {
        std::string name = "Group " + id;
        json categories = json::array();
        for (const auto& c : categoryIds)
            categories.push_back({{"id", c}, {"name", "Category " + c}, {"icon", "http://icons.test/" + c + ".png"},
                                  {"priority", "1"}, {"group_id", id}, {"is_active", "1"}});
        // Categories sit under a key equal to the group's name, for example "Group 5" for id 5.
        return {{"id", id}, {"name", name}, {"priority", "1"}, {"is_active", active}, {name, categories}};
    }

    // A catalogue reply as the endpoint sends it.
    static std::string catalogueReply(const json& groups)
    {
        return json{{"status", 200}, {"data", json::array({{{"WallpaperData", groups}}})}}.dump();
    }

    // The endpoint method of a request the app sent ("" for other requests).
    std::string methodOf(std::size_t index) const
    {
        const std::string& body = fake->request(index).body;
        const std::string marker = "name=\"method\"\r\n\r\n";
        auto at = body.find(marker);
        if (at == std::string::npos)
            return "";
        at += marker.size();
        // Takes the text up to the next CRLF; if there is none, substr clamps and returns the rest
        // of the body.
        return body.substr(at, body.find("\r\n", at) - at);
    }
    // Indices of the requests of `method` still waiting for an answer.
    std::vector<std::size_t> pending(const std::string& method) const
    {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < fake->count(); ++i)
            if (!fake->requests()[i].answered && !fake->requests()[i].cancelled && methodOf(i) == method)
                out.push_back(i);
        return out;
    }
    std::size_t sent(const std::string& method) const
    {
        // Counts every request recorded so far, answered or not, so the total only grows during a
        // test.
        std::size_t n = 0;
        for (std::size_t i = 0; i < fake->count(); ++i)
            n += methodOf(i) == method;
        return n;
    }

    std::string storePath() const { return RUVuzivezivDB::getDocumentDirectoryPath("RUVuziveziv.sqlite"); }

    // As a member it is destroyed after the destructor body runs, so the home outlives the
    // teardown above.
    testing_support::TempHome home;
    std::shared_ptr<AppDelegate> delegate;
};
