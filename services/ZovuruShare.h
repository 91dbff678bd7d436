#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/services/MailComposeViewController.h"
#include "platform/services/SocialComposeViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"

// Shares the app's recommendation, or a wallpaper with it, by Twitter, Facebook or mail, presented
// from the screen it is given. Make a new one (make_shared) per share and let go: the delayed
// call, then the mail composer or the no-mail alert, keep it alive while it has work.
class ZovuruShare : public platform::ViewController,
                    public platform::MailComposeViewControllerDelegate,
                    public platform::AlertViewDelegate {
public:
    using Screen = std::shared_ptr<platform::ViewController>;
    using Picture = platform::ImagePtr;

    static constexpr double kDelay = 0.1;

    std::string className() const override { return "ZovuruShare"; }

    // ---- Entry points (each tests the network first) ----
    void twitterAppShare(Screen screen);
    void faceBookAppShare(Screen screen);
    void performSelectorForEmail(Screen screen);
    void twitterImageShare_withImage(Screen screen, Picture picture);
    void faceBookImageShareCall_withImage(Screen screen, Picture picture);
    void MailImageShareCall_withImage(Screen screen, Picture picture);

    // ---- Workers ----
    void iOS6_twitterAppCall_Param(Screen screen);
    void iOS6_faceBookAppShareCall_Param(Screen screen);
    void iOS6_faceBookAppShareCall(Screen screen);
    void imageShareTwitter_iOS6_DoubleParam(Screen screen, Picture picture);
    void faceBookImageShare_iOS6_DoubleParam(Screen screen, Picture picture);
    void imageShareTwitter_iOS6_withImage(Screen screen, Picture picture);
    void faceBookImageShare_iOS6_withImage(Screen screen, Picture picture);
    void mailAction(Screen screen);
    void loadMail(Screen screen);
    void loadMailWithImage_withImage(Screen screen, Picture picture);
    void launchMailAppOnDevice();

    void alertView_clickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;
    void mailComposeController_didFinishWithResult_error(platform::MailComposeViewController& controller,
                                                         platform::MailComposeResult result,
                                                         const std::string& error) override;
    void removeViewController(platform::ViewController& controller);

    // ---- Texts ----
    static const std::string& shareSentence();
    // "#" and the short link to the promoted app's store page.
    static std::string hashLink();
    // The sentence and the hash link, with no blank (sheets) or one blank (mail).
    static std::string sheetText();
    static std::string mailText();
    // The recommendation mail's HTML body.
    static std::string recommendationMailBody();
    // The link the no-mail alert's "Settings" opens.
    static std::string sampleMailLink();

private:
    std::shared_ptr<ZovuruShare> self();
    // False (after the offline alert) when there is no network.
    static bool online();
    void sheet(platform::SocialService service, const Screen& screen, Picture picture);
};
