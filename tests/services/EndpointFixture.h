/*
 * Sets each endpoint test up with a fake network, a fresh app home, fixed bundle info values, the
 * phone-4 device and injected reachable flags, and puts them back on teardown. RecordingDelegate
 * collects whatever a request reports so a test can check it afterwards.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RandomSource.h"
#include "platform/foundation/Reachability.h"
#include "services/AsyncDataLoaderDelegate.h"
#include "tests/support/FakeUrlLoader.h"
#include "tests/support/TempHome.h"

// A fake network, a fresh app home, known settings, a phone-4 device on Wi-Fi.
class EndpointFixture : public testing_support::FakeUrlLoaderTest {
protected:
    // Stored as the bundle's EndpointKey below, so a test can compare against the same value the
    // code under test reads.
    static constexpr const char* kKey = "3F2A9C1E-7B4D-4E8A-9C21-5D6F7A8B9C0D";
    static constexpr const char* kUrl = "https://endpoint.test/PHP/SDK/V4/UserSDK/?";

    EndpointFixture()
    {
        auto& bundle = platform::Bundle::main();
        bundle.setInfoValue("EndpointHost", "endpoint.test");
        bundle.setInfoValue("EndpointKey", kKey);
        bundle.setInfoValue("CFBundleName", "HDWallpapers");
        bundle.setInfoValue("CFBundleShortVersionString", "1.0");
        bundle.setInfoValue("CFBundleIdentifier", "org.example.hdwallpapers");
        bundle.setInfoValue("APP id", "1000000001");
        bundle.setInfoValue("Company id", "7");
        platform::Device::select("phone-4");
        platform::Reachability::injectFlags(platform::Reachability::kReachable);
    }
    // Reloading the bundle drops the values set above, and installing nullptr removes any random
    // source a test scripted, so none of it carries into the next test.
    ~EndpointFixture() override
    {
        platform::Bundle::main().reload();
        platform::Device::reset();
        platform::Reachability::clearInjectedFlags();
        platform::RandomSource::install(nullptr);
    }

    testing_support::TempHome home;
};

// Records what a request tells its delegate.
class RecordingDelegate : public AsyncDataLoaderDelegate {
public:
    // Each callback is appended in arrival order, so a test sees how many results or failures came
    // and which method failed.
    void returnResult(const json& data) override { results.push_back(data); }
    void requestFailed(const std::string& method) override { failures.push_back(method); }

    std::vector<json> results;
    std::vector<std::string> failures;
};
