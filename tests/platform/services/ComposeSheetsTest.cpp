// The store page, social and mail stand-ins: what they record and write, and who they tell.
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/foundation/Paths.h"
#include "platform/services/MailComposeViewController.h"
#include "platform/services/SocialComposeViewController.h"
#include "platform/services/StoreProductViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLoop.h"

using namespace platform;

namespace {

// Gives each test a visible key window whose root controller presents the sheets, and a TempHome
// so outbox and draft files land in a fresh directory.
class SheetsTest : public testing_support::VirtualLoopTest {
protected:
    SheetsTest()
    {
        window = std::make_shared<Window>();
        root = std::make_shared<ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        runUntilIdle();
    }
    // Switches the shared availability settings back on, because tests turn them off and they
    // outlive a single test.
    ~SheetsTest() override
    {
        MailComposeViewController::setCanSendMail(true);
        StoreProductViewController::setAvailable(true);
        SocialComposeViewController::setAvailable(SocialService::Facebook, true);
        SocialComposeViewController::setAvailable(SocialService::Twitter, true);
    }
    void present(std::shared_ptr<ViewController> sheet)
    {
        // Advancing the loop by 1 after the animated presentation is what the tests rely on before
        // reading presentedViewController.
        root->presentViewController(sheet, true);
        advance(1);
    }
    // File names are sorted so comparisons do not depend on directory order; a missing directory
    // gives an empty list.
    std::vector<std::string> filesIn(const std::string& dir)
    {
        std::vector<std::string> out;
        if (files::isDirectory(dir))
            for (const auto& e : std::filesystem::directory_iterator(dir))
                out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    testing_support::TempHome home;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> root;
};

struct MailRecorder : MailComposeViewControllerDelegate {
    std::vector<MailComposeResult> results;
    // Records the result and dismisses the composer itself, which is why the tests then expect
    // nothing presented.
    void mailComposeController_didFinishWithResult_error(MailComposeViewController& c, MailComposeResult r,
                                                         const std::string&) override
    {
        results.push_back(r);
        c.dismissViewController(true);
    }
};

struct StoreRecorder : StoreProductViewControllerDelegate {
    int finished = 0;
    void productViewControllerDidFinish(StoreProductViewController& c) override
    {
        ++finished;
        c.dismissViewController(true);
    }
};

}  // namespace

TEST_F(SheetsTest, MailSendWritesOneEmlIntoTheOutboxAndTellsTheDelegateItStayedAliveFor)
{
    auto mail = std::make_shared<MailComposeViewController>();
    // The delegate is made in an inner scope and held only weakly here, so the check below shows
    // the composer keeps it alive.
    std::weak_ptr<MailRecorder> weakDelegate;
    {
        auto delegate = std::make_shared<MailRecorder>();
        weakDelegate = delegate;
        mail->setMailComposeDelegate(delegate);
    }
    ASSERT_FALSE(weakDelegate.expired()) << "the composer keeps its delegate";
    mail->setBccRecipients({"support@example.org"});
    mail->setSubject("Hi");
    mail->setMessageBody("<p>Hello</p>", true);
    mail->addAttachmentData(std::string("\x89PNG\r\n\x1a\n", 8), "image/png", "HD Wallpapers.png");
    present(mail);
    ASSERT_EQ(root->presentedViewController(), mail);

    auto delegate = weakDelegate.lock();
    // send writes a single .eml into the outbox and reports Sent; the delegate's dismissal has
    // finished after advance(1).
    mail->send();
    advance(1);
    EXPECT_EQ(delegate->results, std::vector{MailComposeResult::Sent});
    EXPECT_EQ(root->presentedViewController(), nullptr);
    auto outbox = filesIn(MailComposeViewController::outboxDirectory());
    ASSERT_EQ(outbox.size(), 1u);
    EXPECT_EQ(outbox[0].substr(outbox[0].size() - 4), ".eml");
    auto text = files::read(mail->writtenPath()).value_or("");
    EXPECT_NE(text.find("Bcc: support@example.org\r\n"), std::string::npos);
    EXPECT_NE(text.find("Subject: Hi\r\n"), std::string::npos);
    EXPECT_NE(text.find("Content-Type: text/html; charset=UTF-8"), std::string::npos);
    EXPECT_NE(text.find("Content-Type: image/png\r\n"), std::string::npos);
    EXPECT_NE(text.find("filename=\"HD Wallpapers.png\""), std::string::npos);
    // The body and the attachment are expected in base64 form rather than as raw bytes.
    EXPECT_NE(text.find("PHA+SGVsbG88L3A+"), std::string::npos) << "the body, base64";
    EXPECT_NE(text.find("iVBORw0KGgo="), std::string::npos) << "the attachment, base64";

    mail.reset();
    delegate.reset();
    EXPECT_TRUE(weakDelegate.expired()) << "the delegate goes once the composer has ended";
}

TEST_F(SheetsTest, MailCancelAndSaveEndTheComposerWithTheirResults)
{
    // Each case pairs a member function pointer with the result the delegate should get and the
    // folder it should write into, or null for none.
    struct Case {
        void (MailComposeViewController::*choice)();
        MailComposeResult result;
        const char* folder;
    };
    for (Case c : {Case{&MailComposeViewController::cancel, MailComposeResult::Cancelled, nullptr},
                   Case{&MailComposeViewController::saveDraft, MailComposeResult::Saved, "Drafts"}}) {
        // A fresh home per case keeps the draft written by the save case from counting in the
        // other.
        testing_support::TempHome fresh;
        auto mail = std::make_shared<MailComposeViewController>();
        auto delegate = std::make_shared<MailRecorder>();
        mail->setMailComposeDelegate(delegate);
        present(mail);
        ((*mail).*c.choice)();
        ((*mail).*c.choice)();  // a second press after the end is ignored
        advance(1);
        EXPECT_EQ(delegate->results, std::vector{c.result});
        EXPECT_TRUE(filesIn(MailComposeViewController::outboxDirectory()).empty());
        // Neither choice writes to the outbox; Save puts exactly one file into Drafts and Cancel
        // puts none.
        EXPECT_EQ(filesIn(files::join(fresh.path(), "Drafts")).size(), c.folder ? 1u : 0u);
    }
}

TEST_F(SheetsTest, MailHeadersCannotBeInjectedThroughSubjectAddressesOrFileName)
{
    MailComposeViewController mail;
    // Mixes one plain address with one carrying CRLF and an extra header, one without an at sign
    // and one with a space. Only the plain address may reach the To line, and the extra header
    // must vanish.
    mail.setToRecipients({"ok@example.org", "evil@example.org\r\nBcc: victim@example.org", "no-at-sign", "a b@c.de"});
    mail.setSubject("Hello\r\nX-Injected: yes");
    // The bad content type falls back to application/octet-stream. The name is written in the
    // UTF-8'' filename* form, so the quote becomes %22 and CR and LF each become %20.
    mail.addAttachmentData("x", "text/plain\r\nX-Bad: 1", "a\"b\r\nc.png");
    // messageText takes the time to stamp into the Date header, so the output is fixed.
    std::string text = mail.messageText(1'700'000'000);
    EXPECT_NE(text.find("Date: Tue, 14 Nov 2023 22:13:20 +0000\r\n"), std::string::npos);
    EXPECT_NE(text.find("To: ok@example.org\r\n"), std::string::npos);
    EXPECT_EQ(text.find("victim"), std::string::npos);
    EXPECT_EQ(text.find("\r\nX-Injected"), std::string::npos);
    EXPECT_EQ(text.find("\r\nX-Bad"), std::string::npos);
    EXPECT_NE(text.find("Content-Type: application/octet-stream\r\n"), std::string::npos);
    EXPECT_NE(text.find("filename*=UTF-8''a%22b%20%20c.png"), std::string::npos);

    MailComposeViewController accented;
    // A non-ASCII subject must appear as one UTF-8 base64 encoded word.
    accented.setSubject("Fonds d'écran");
    EXPECT_NE(accented.messageText(0).find("Subject: =?UTF-8?B?Rm9uZHMgZCfDqWNyYW4=?=\r\n"), std::string::npos);
}

TEST_F(SheetsTest, StorePageLoadsLaterAndReportsDoneToItsDelegate)
{
    auto page = std::make_shared<StoreProductViewController>();
    auto delegate = std::make_shared<StoreRecorder>();
    page->setDelegate(delegate);
    std::vector<bool> loads;
    // The load result comes through the callback on a later turn, here during present's
    // advance(1).
    page->loadProduct("1000000001", [&](bool ok, const std::string&) { loads.push_back(ok); });
    EXPECT_TRUE(loads.empty()) << "never from inside the call";
    present(page);
    EXPECT_EQ(loads, std::vector{true});
    EXPECT_EQ(page->itemIdentifier(), "1000000001");

    page->done();
    advance(1);
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // Once the page is done it no longer holds a delegate.
    EXPECT_EQ(page->delegate(), nullptr);

    // A page for something that is not a store id loads nothing; without a delegate Done still closes it.
    auto bad = std::make_shared<StoreProductViewController>();
    bad->loadProduct("../etc", [&](bool ok, const std::string&) { loads.push_back(ok); });
    present(bad);
    EXPECT_EQ(loads, (std::vector{true, false}));
    bad->done();
    advance(1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(SheetsTest, SocialPostWritesTextAndPicturesAndClosesOnlyWithAnAccount)
{
    auto sheet = SocialComposeViewController::composeViewControllerForServiceType(SocialService::Twitter);
    ASSERT_TRUE(sheet);
    // addImage refuses null. setInitialText succeeds before the sheet is shown but is refused
    // afterwards.
    EXPECT_TRUE(sheet->addImage(std::make_shared<Image>(4, 4, 1)));
    EXPECT_FALSE(sheet->addImage(nullptr));
    EXPECT_TRUE(sheet->setInitialText("Look#link"));
    std::vector<SocialComposeResult> results;
    sheet->setCompletionHandler([&](SocialComposeResult r) { results.push_back(r); });
    present(sheet);
    EXPECT_FALSE(sheet->setInitialText("changed")) << "the text is the user's once shown";

    // While the service is unavailable, post() returns false and the sheet stays presented; once
    // it is available, posting writes into Outbox and completes with Done.
    SocialComposeViewController::setAvailable(SocialService::Twitter, false);
    EXPECT_FALSE(sheet->post());
    EXPECT_EQ(root->presentedViewController(), sheet);
    SocialComposeViewController::setAvailable(SocialService::Twitter, true);
    EXPECT_TRUE(sheet->post());
    advance(1);
    EXPECT_EQ(results, std::vector{SocialComposeResult::Done});
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // The text goes to Twitter-1.txt and the first picture to Twitter-1-1.png, listed in sorted
    // order.
    EXPECT_EQ(filesIn(files::join(home.path(), "Outbox")), (std::vector<std::string>{"Twitter-1-1.png", "Twitter-1.txt"}));
    EXPECT_EQ(files::read(sheet->writtenPath()).value_or(""), "Look#link");

    auto other = SocialComposeViewController::composeViewControllerForServiceType(SocialService::Facebook);
    other->setCompletionHandler([&](SocialComposeResult r) { results.push_back(r); });
    present(other);
    // cancel completes with Cancelled and closes the sheet.
    other->cancel();
    advance(1);
    EXPECT_EQ(results, (std::vector{SocialComposeResult::Done, SocialComposeResult::Cancelled}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
}
