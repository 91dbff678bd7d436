/*
 * Sets up the banner-strip tests on a virtual run loop: a fresh home with its cache folder, a
 * 4-inch phone, the four banner networks reset with a silent fallback answer, and a RevMob
 * session. Tests cache an advertiser list with writeList and entry, then call startStrip and read
 * contents() to see which network views the strip holds. The destructor drops the strip before
 * resetting networks, RevMob and the device, so no state carries into the next test.
 */
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "ads/BannerAdController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/services/AdMobBannerView.h"
#include "platform/services/IAdBannerView.h"
#include "platform/services/MobFoxBannerView.h"
#include "platform/services/RevMobBannerView.h"
#include "platform/services/RevMobClient.h"
#include "platform/ui/ViewController.h"
#include "services/util/ReadNWrite.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLoop.h"

// A fresh home with its cache folder, a 4-inch phone, and ad networks that answer nothing unless a
// test queues an answer (the iAd banner does not refresh by itself either).
class BannerFixture : public testing_support::VirtualLoopTest {
protected:
    BannerFixture()
    {
        platform::Bundle::main().reload();
        platform::Device::select("phone-4");
        // The cache folder, named after the bundle's display name, is made before any test writes
        // a cached list into it.
        ReadNWrite::folderCreateOnDocumentDirecotoryWithName(platform::Bundle::main().infoString("CFBundleDisplayName"));
        resetNetworks();
        for (auto* script : {&platform::IAdBannerView::script(), &platform::MobFoxBannerView::script(),
                             &platform::RevMobBannerView::script(), &platform::AdMobBannerView::script()})
            script->setFallback(platform::AdAnswer::silent());
        platform::IAdBannerView::setRefreshInterval(0);
        platform::RevMobClient::startSession("revmob-test");
    }
    ~BannerFixture() override
    {
        // The strip goes first, while the networks it was built with still hold this test's state.
        strip.reset();
        resetNetworks();
        platform::RevMobClient::reset();
        platform::Device::reset();
    }

    static void resetNetworks()
    {
        platform::IAdBannerView::reset();
        platform::MobFoxBannerView::reset();
        platform::RevMobBannerView::reset();
        platform::AdMobBannerView::reset();
    }

    // Entries carry priority_serial as a string, as entry() builds them.
    static void writeList(const json& list) { ReadNWrite::writeToDucumentDirectory("BannerAdAdvitiserList", list); }
    static json entry(const std::string& name, const std::string& serial)
    {
        return {{"advertiser_name", name}, {"priority_serial", serial}};
    }

    // What start-up does with the strip.
    void startStrip(platform::Rect frame = {0, 468, 320, 50})
    {
        strip = std::make_shared<BannerAdController>();
        strip->setController(controller);
        strip->setUserInteractionEnabled(true);
        strip->setFrame(frame);
        strip->initWithiAd();
        // Ends with the house banner, requested under BannerAdController::kHouseBannerTag, so that
        // tag appears in contents().
        strip->zovuruAdWithSerialTag(BannerAdController::kHouseBannerTag);
    }

    // The strip's subviews back to front: "<class> <tag> shown|hidden".
    std::string contents() const
    {
        std::string out;
        for (const auto& view : strip->subviews()) {
            if (!out.empty())
                out += ", ";
            // For example, a shown view of class X with tag 1 and a hidden one of class Y with tag
            // 2 give "X 1 shown, Y 2 hidden".
            out += view->className() + " " + std::to_string(view->tag()) + (view->isHidden() ? " hidden" : " shown");
        }
        return out;
    }

    testing_support::TempHome home;
    std::shared_ptr<platform::ViewController> controller = std::make_shared<platform::ViewController>();
    std::shared_ptr<BannerAdController> strip;
};
