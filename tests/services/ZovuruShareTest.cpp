// Sharing the app or a picture: the network test, the delay, the sheets' texts and pictures, and
// the mail composer with its alerts.
#include <gtest/gtest.h>

#include <functional>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Reachability.h"
#include "platform/graphics/Image.h"
#include "platform/services/MailComposeViewController.h"
#include "platform/services/SocialComposeViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "services/ZovuruShare.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLoop.h"

using namespace platform;

namespace {

// The sentence every share text begins with; sheets append the hash link directly, while mails put
// a blank before it.
const std::string kSentence = "Marigold wallpapers app is up for grab for you only. Just Download and Share.";

// Each test gets a reachable network, a visible window whose root is screen, a URL opener that
// records into opened, and a 6 by 4 pixel picture to share.
class ZovuruShareTest : public testing_support::VirtualLoopTest {
protected:
    ZovuruShareTest()
    {
        Bundle::main().reload();
        // Injecting reachable flags makes the online path run unless a test injects other flags.
        Reachability::injectFlags(Reachability::kReachable);
        window = std::make_shared<Window>();
        screen = std::make_shared<ViewController>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        Application::shared().setURLOpener([this](const std::string& url) { opened.push_back(url); });
        runUntilIdle();
        picture = std::make_shared<Image>(6, 4, 1);
    }
    // Clears the injected flags and restores mail capability, so a test that makes the network or
    // mail unavailable leaks nothing into later tests.
    ~ZovuruShareTest() override
    {
        Reachability::clearInjectedFlags();
        MailComposeViewController::setCanSendMail(true);
        Application::reset();
    }
    std::shared_ptr<AlertView> alert()
    {
        auto alerts = AlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }
    // The controller shown over screen, cast to T; null when nothing is shown or it is of another
    // kind.
    template <class T>
    std::shared_ptr<T> presented()
    {
        return std::dynamic_pointer_cast<T>(screen->presentedViewController());
    }
    // The bundle's ShareLink with '#' in front, as it appears at the end of every share text.
    std::string hashLink() { return "#" + Bundle::main().infoString("ShareLink"); }

    // Declared before the other members, so it is constructed first and destroyed last.
    testing_support::TempHome home;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> screen;
    std::vector<std::string> opened;
    ImagePtr picture;
};

}  // namespace

TEST_F(ZovuruShareTest, OfflineEveryEntryPointShowsTheSameAlertAndSchedulesNothing)
{
    // Reachable plus connection-required counts as offline for every entry point.
    Reachability::injectFlags(Reachability::kReachable | Reachability::kConnectionRequired);
    // All six entry points: app share and picture share for both social services and for mail.
    const std::vector<std::function<void(ZovuruShare&)>> entries = {
        [&](ZovuruShare& s) { s.twitterAppShare(screen); },
        [&](ZovuruShare& s) { s.faceBookAppShare(screen); },
        [&](ZovuruShare& s) { s.performSelectorForEmail(screen); },
        [&](ZovuruShare& s) { s.twitterImageShare_withImage(screen, picture); },
        [&](ZovuruShare& s) { s.faceBookImageShareCall_withImage(screen, picture); },
        [&](ZovuruShare& s) { s.MailImageShareCall_withImage(screen, picture); },
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto share = std::make_shared<ZovuruShare>();
        std::weak_ptr<ZovuruShare> weak = share;
        entries[i](*share);
        // After dropping the only reference, weak would still be alive if any delayed call had
        // been scheduled holding the share object.
        share.reset();
        EXPECT_TRUE(weak.expired()) << i << ": nothing was scheduled to keep it";
        auto a = alert();
        ASSERT_NE(a, nullptr) << i;
        EXPECT_EQ(a->title(), "No Internet Connection");
        EXPECT_EQ(a->message(), Bundle::main().localizedString("NoInternetMessage"));
        ASSERT_EQ(a->numberOfButtons(), 1);
        EXPECT_EQ(a->buttonTitle(0), "OK");
        // The alert has no delegate, consistent with the share object already being gone when OK
        // is tapped.
        EXPECT_EQ(a->delegate(), nullptr);
        ASSERT_TRUE(TestDriver().tapButton("OK"));
        advance(1);
        // After OK nothing is presented: the offline path never goes on to a sheet or a composer.
        EXPECT_EQ(screen->presentedViewController(), nullptr) << i;
    }
}

TEST_F(ZovuruShareTest, SheetsComeAfterATenthOfASecondWithTheTextAndTheRightPicture)
{
    struct Case {
        std::function<void(ZovuruShare&)> start;
        SocialService service;
        bool withPicture;
    };
    // App shares attach the bundled icon, while picture shares attach the given picture; the case
    // table's withPicture picks which to expect.
    const ImagePtr icon = Image::named("Share-Icon.png");
    ASSERT_NE(icon, nullptr);
    for (const Case& c : {Case{[&](ZovuruShare& s) { s.twitterAppShare(screen); }, SocialService::Twitter, false},
                          Case{[&](ZovuruShare& s) { s.faceBookAppShare(screen); }, SocialService::Facebook, false},
                          Case{[&](ZovuruShare& s) { s.twitterImageShare_withImage(screen, picture); },
                               SocialService::Twitter, true},
                          Case{[&](ZovuruShare& s) { s.faceBookImageShareCall_withImage(screen, picture); },
                               SocialService::Facebook, true}}) {
        auto share = std::make_shared<ZovuruShare>();
        std::weak_ptr<ZovuruShare> weak = share;
        c.start(*share);
        share.reset();
        EXPECT_FALSE(weak.expired()) << "the delayed call keeps it";
        // 0.09 s is still short of the 0.1 s delay, so nothing is shown; the next 0.02 s passes
        // it.
        advance(0.09);
        EXPECT_EQ(screen->presentedViewController(), nullptr);
        advance(0.02);
        auto sheet = presented<SocialComposeViewController>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(weak.expired()) << "a sheet does not keep the share object";
        EXPECT_EQ(sheet->service(), c.service);
        EXPECT_EQ(sheet->text(), kSentence + hashLink()) << "no blank between sentence and link";
        ASSERT_EQ(sheet->images().size(), 1u);
        EXPECT_EQ(sheet->images()[0], c.withPicture ? picture : icon);
        // Cancelling a sheet closes it without any alert.
        sheet->cancel();
        advance(1);
        EXPECT_EQ(alert(), nullptr);
    }
}

TEST_F(ZovuruShareTest, RecommendationMailIsTheHtmlTemplateWithTheMailTextFirst)
{
    auto share = std::make_shared<ZovuruShare>();
    share->performSelectorForEmail(screen);
    share.reset();
    // Advancing exactly 0.1 s is enough, so the delay fires at the tenth of a second, not after
    // it.
    advance(0.1);
    auto mail = presented<MailComposeViewController>();
    ASSERT_NE(mail, nullptr);
    const Bundle& b = Bundle::main();
    // The support address is the only recipient, in Bcc; To stays empty.
    EXPECT_EQ(mail->bccRecipients(), std::vector<std::string>{b.infoString("SupportMailAddress")});
    EXPECT_TRUE(mail->toRecipients().empty());
    EXPECT_EQ(mail->subject(), "HD Wallpapers");
    EXPECT_TRUE(mail->isBodyHTML());
    EXPECT_TRUE(mail->attachments().empty());

    const std::string& body = mail->messageBody();
    // Unlike the sheets, the mail puts a blank between the sentence and the link, inside the first
    // styled paragraph of the template.
    const std::string head = "<div> \n<p style=\"font:17px Helvetica,Arial,sans-serif\">" + kSentence + " " + hashLink() + "</p> \n";
    EXPECT_EQ(body.substr(0, head.size()), head);
    // No %@ placeholder may survive the filling of the template.
    EXPECT_EQ(body.find("%@"), std::string::npos);
    // Template fragments: the title, the developer and category lines, the cover image's alt text
    // and the badge span.
    for (const char* part :
         {"<h1 style=\"font:bold 16px Helvetica,Arial,sans-serif\">HD Wallpapers</h1>",
          "<p style=\"font:14px Helvetica,Arial,sans-serif;margin:0 0 2px\">Example Wallpaper Studio</p>",
          "<p style=\"font:14px Helvetica,Arial,sans-serif;margin:0 0 2px\">Category: Entertainment</p>",
          "alt=\"Cover Art\"", "<span style=\"font-family:Helvetica,Arial;font-size:11px;color:#696969;font-weight:bold\"> \n"})
        EXPECT_NE(body.find(part), std::string::npos) << part;
    // The promoted page link is counted, not just found; the search resumes one past each hit to
    // find the next.
    const std::string page = "href=\"" + b.infoString("PromotedAppPage") + "\"";
    int links = 0;
    for (auto at = body.find(page); at != std::string::npos; at = body.find(page, at + 1))
        ++links;
    EXPECT_EQ(links, 3) << "the store page behind the cover, the title and the button";
    // Every line but the last ends in a blank.
    for (std::size_t at = body.find('\n'); at != std::string::npos; at = body.find('\n', at + 1))
        EXPECT_EQ(body[at - 1], ' ') << at;
    // The body ends with the closing div and no trailing newline.
    EXPECT_EQ(body.substr(body.size() - 6), "</div>");

    mail->send();
    advance(1);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(alert(), nullptr) << "a sent mail needs no word";
}

TEST_F(ZovuruShareTest, PictureMailComesAtOnceWithThePictureAsDisplayNamePng)
{
    auto share = std::make_shared<ZovuruShare>();
    std::weak_ptr<ZovuruShare> weak = share;
    // The picture mail has no delay: the composer is already presented when the call returns.
    share->MailImageShareCall_withImage(screen, picture);
    share.reset();
    auto mail = presented<MailComposeViewController>();
    ASSERT_NE(mail, nullptr) << "no delay for the picture mail";
    EXPECT_FALSE(weak.expired()) << "the composer keeps its delegate";
    EXPECT_EQ(mail->subject(), "HD Wallpapers");
    // The body is the sentence, a blank and the link with no HTML template around it, though it is
    // still flagged as HTML.
    EXPECT_EQ(mail->messageBody(), kSentence + " " + hashLink());
    EXPECT_TRUE(mail->isBodyHTML());
    ASSERT_EQ(mail->attachments().size(), 1u);
    const auto& a = mail->attachments()[0];
    // The attachment is named after the subject text with .png added.
    EXPECT_EQ(a.fileName, "HD Wallpapers.png");
    EXPECT_EQ(a.mimeType, "image/png");
    // Decoding the bytes back to 6 by 4 pixels shows the attachment holds the given picture as an
    // image.
    auto decoded = Image::decode(a.data);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->pixelWidth(), 6);
    EXPECT_EQ(decoded->pixelHeight(), 4);

    advance(1);
    mail->cancel();
    advance(1);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(alert(), nullptr) << "cancelling says nothing";
    // Once the test drops the composer, nothing else keeps the share object.
    mail.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(ZovuruShareTest, MailThatFailsOrEndsInAnUnknownWayTellsTheUserAndStillCloses)
{
    // A file where the outbox folder should be: Send cannot write the message.
    ASSERT_TRUE(files::writeAtomically(MailComposeViewController::outboxDirectory(), "not a folder"));
    const struct {
        const char* name;
        std::function<void(ZovuruShare&, MailComposeViewController&)> end;
    } cases[] = {
        {"send fails", [](ZovuruShare&, MailComposeViewController& mail) { mail.send(); }},
        {"unknown result",
         [](ZovuruShare& share, MailComposeViewController& mail) {
             // A result cast from 7, outside the named results, must end like a failed send.
             share.mailComposeController_didFinishWithResult_error(mail, static_cast<MailComposeResult>(7), "");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto share = std::make_shared<ZovuruShare>();
        // The picture mail is used because it presents at once, with no delay to wait for.
        share->MailImageShareCall_withImage(screen, picture);
        auto mail = presented<MailComposeViewController>();
        ASSERT_NE(mail, nullptr);
        advance(1);
        c.end(*share, *mail);
        advance(1);
        // In both cases the composer closes and an Email alert reports the failure.
        EXPECT_EQ(screen->presentedViewController(), nullptr);
        auto a = alert();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->title(), "Email");
        EXPECT_EQ(a->message(), Bundle::main().localizedString("SendingFailed"));
        // Dismissing the alert directly clears it before the next case starts.
        a->dismissWithClickedButtonIndex(0, false);
        runUntilIdle();
    }
}

TEST_F(ZovuruShareTest, WithoutAMailAccountTheAlertOffersSettingsWhichOpensTheMailLink)
{
    // With no mail account, the recommendation mail shows an alert instead of the composer.
    MailComposeViewController::setCanSendMail(false);
    // One pass taps Cancel and one taps Settings; opened grows only on the Settings pass.
    for (bool settings : {false, true}) {
        auto share = std::make_shared<ZovuruShare>();
        std::weak_ptr<ZovuruShare> weak = share;
        share->performSelectorForEmail(screen);
        share.reset();
        advance(0.1);
        EXPECT_EQ(screen->presentedViewController(), nullptr);
        auto a = alert();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->title(), "No Mail Accounts");
        // No button is marked as cancel; Settings is index 0 and Cancel index 1.
        EXPECT_EQ(a->cancelButtonIndex(), -1);
        ASSERT_EQ(a->numberOfButtons(), 2);
        EXPECT_EQ(a->buttonTitle(0), "Settings");
        EXPECT_EQ(a->buttonTitle(1), "Cancel");
        EXPECT_FALSE(weak.expired()) << "the alert keeps its delegate";
        // Dropping the test's reference leaves the alert as the only owner, so the weak check
        // after the tap shows the share object goes once the alert closes.
        a.reset();
        ASSERT_TRUE(TestDriver().tapButton(settings ? "Settings" : "Cancel"));
        advance(1);
        EXPECT_TRUE(weak.expired());
        EXPECT_EQ(opened.size(), settings ? 1u : 0u);
    }
    // The only recorded URL, from the Settings pass.
    const std::string link = opened.at(0);
    EXPECT_EQ(link.rfind("mailto:", 0), 0u);
    // The link equals sampleMailLink and has its cc, subject and body parts, escaped with no
    // spaces or newlines.
    EXPECT_EQ(link, ZovuruShare::sampleMailLink());
    EXPECT_NE(link.find("?cc="), std::string::npos);
    EXPECT_NE(link.find("&subject="), std::string::npos);
    EXPECT_NE(link.find("&body="), std::string::npos);
    EXPECT_EQ(link.find(' '), std::string::npos) << "escaped";
    EXPECT_EQ(link.find('\n'), std::string::npos);
}

TEST(ZovuruShareSettingsTest, SettingsFileHoldsTheShareLinksAndAddresses)
{
    // This test has no fixture, so it reloads the bundle itself before reading the settings file.
    Bundle::main().reload();
    const Bundle& b = Bundle::main();
    // Each key the share code reads must be present and non-empty.
    for (const char* key : {"ShareLink", "PromotedAppPage", "PromotedAppCoverArt", "StoreBadgePicture",
                            "SupportMailAddress", "MailSampleTo", "MailSampleCc", "MailSampleSubject", "MailSampleBody"})
        EXPECT_FALSE(b.infoString(key).empty()) << key;
    EXPECT_EQ(b.infoString("ShareLink").rfind("https://", 0), 0u);
    EXPECT_NE(b.infoString("SupportMailAddress").find('@'), std::string::npos);
    // Both sample copies reach the link.
    const std::string link = ZovuruShare::sampleMailLink();
    // Both sample copy addresses appear in the cc part, joined by a comma.
    EXPECT_NE(link.find("?cc=family@example.org,colleague@example.org&"), std::string::npos) << link;
}
