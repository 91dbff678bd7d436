/*
 * Shares the app, or a picture, through social sheets or mail. Each entry point first checks
 * connectivity and shows an alert if it fails. It then schedules the actual work on the main run
 * loop after kDelay. The scheduled closure holds a shared_ptr to the object so it lives until the
 * work runs. The image mail path skips the delay. When no mail account can send, an alert offers
 * to open a mailto link built from settings. The recommendation mail is an HTML template whose
 * inserted values are all HTML-escaped.
 */
#include "services/ZovuruShare.h"

#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "services/util/InternetConnectionChecker.h"

using platform::Bundle;
using platform::formatText;

namespace {

std::string text(const char* key) { return Bundle::main().localizedString(key); }
std::string setting(const char* key) { return Bundle::main().infoString(key); }

std::string htmlEscaped(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// A template may not hold a "%@" of its own: a "%" in a value put into it is doubled.
std::string literalInTemplate(const std::string& s)
{
    std::string out;
    for (char c : s) {
        // Example: a badge URL "x%@y" becomes "x%%@y", so formatText treats it as text and not as
        // a placeholder.
        out += c;
        if (c == '%')
            out += '%';
    }
    return out;
}

// Plain addresses only; anything else would let a setting change the link's fields.
bool isPlainAddress(const std::string& a)
{
    auto at = a.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == a.size() || a.find('@', at + 1) != std::string::npos)
        return false;
    for (char c : a)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == '+' || c == '@'))
            return false;
    return true;
}

std::vector<std::string> addresses(const std::string& list)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= list.size()) {
        auto comma = list.find(',', start);
        std::string a = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        a.erase(0, a.find_first_not_of(' '));
        a.erase(a.find_last_not_of(' ') + 1);
        if (isPlainAddress(a))
            out.push_back(a);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out;
}

std::string joined(const std::vector<std::string>& list)
{
    std::string out;
    for (const auto& a : list)
        out += (out.empty() ? "" : ",") + a;
    return out;
}

}  // namespace

std::shared_ptr<ZovuruShare> ZovuruShare::self()
{
    return std::dynamic_pointer_cast<ZovuruShare>(shared_from_this());
}

bool ZovuruShare::online()
{
    if (InternetConnectionChecker::connectedToNetwork())
        return true;
    // This alert has no delegate, so its button never reaches alertView_clickedButtonAtIndex.
    platform::AlertView::make(text("NoInternetTitle"), text("NoInternetMessage"), nullptr, text("Ok"))->show();
    return false;
}

// ---- Texts ----

const std::string& ZovuruShare::shareSentence()
{
    static const std::string sentence = "Marigold wallpapers app is up for grab for you only. Just Download and Share.";
    return sentence;
}

std::string ZovuruShare::hashLink() { return "#" + setting("ShareLink"); }
std::string ZovuruShare::sheetText() { return formatText("%@%@", {shareSentence(), hashLink()}); }
std::string ZovuruShare::mailText() { return formatText("%@ %@", {shareSentence(), hashLink()}); }

std::string ZovuruShare::recommendationMailBody()
{
    const std::string lines[] = {
        "<div>",
        "<p style=\"font:17px Helvetica,Arial,sans-serif\">%@</p>",
        "<table border=\"0\">",
        "<tbody>",
        "<tr>",
        "<td style=\"padding-right:10px;vertical-align:top\">",
        "<a target=\"_blank\" href=\"%@\"><img height=\"170\" border=\"0\" src=\"%@\" alt=\"Cover Art\"></a>",
        "</td>",
        "<td style=\"vertical-align:top\">",
        "<a target=\"_blank\" href=\"%@\" style=\"color: Black;text-decoration:none\">",
        "<h1 style=\"font:bold 16px Helvetica,Arial,sans-serif\">%@</h1>",
        "<p style=\"font:14px Helvetica,Arial,sans-serif;margin:0 0 2px\">%@</p>",
        "<p style=\"font:14px Helvetica,Arial,sans-serif;margin:0 0 2px\">Category: %@</p>",
        "</a>",
        "<p style=\"font:14px Helvetica,Arial,sans-serif;margin:0\"><a target=\"_blank\" href=\"%@\"><img src=\"" +
            literalInTemplate(htmlEscaped(setting("StoreBadgePicture"))) + "\" border=\"0\" alt=\"View in store\"></a></p>",
        "</td>",
        "</tr>",
        "</tbody>",
        "</table>",
        "<br>",
        "<br>",
        "<table align=\"center\">",
        "<tbody>",
        "<tr>",
        "<td valign=\"top\" align=\"center\"><span style=\"font-family:Helvetica,Arial;font-size:11px;color:#696969;font-weight:bold\">",
        "</td>",
        "</tr>",
        "<tr>",
        "<td align=\"center\"></td>",
        "</tr>",
        "</tbody>",
        "</table>",
        "</div>",
    };
    // The lines are joined with " \n". The template holds eight "%@" placeholders, filled in order
    // below.
    std::string tmpl;
    for (const auto& line : lines)
        tmpl += (tmpl.empty() ? "" : " \n") + line;
    const std::string page = htmlEscaped(setting("PromotedAppPage"));
    // Fill order: mail text, page link, cover art, page link, app name, company, category, page
    // link. Each setting or text is HTML-escaped before insertion.
    return formatText(tmpl, {htmlEscaped(mailText()), page, htmlEscaped(setting("PromotedAppCoverArt")), page,
                             htmlEscaped(text("AppName")), htmlEscaped(setting("Company Name")), "Entertainment", page});
}

std::string ZovuruShare::sampleMailLink()
{
    auto to = addresses(setting("MailSampleTo"));
    auto cc = addresses(setting("MailSampleCc"));
    // Only the first valid To address is used. With none, the link starts "mailto:?cc=". Subject
    // and body are percent-encoded, so their contents cannot add fields.
    std::string link = "mailto:" + (to.empty() ? std::string() : to.front());
    link += "?cc=" + joined(cc);
    link += "&subject=" + platform::percentEncoded(setting("MailSampleSubject"));
    link += "&body=" + platform::percentEncoded(setting("MailSampleBody"));
    return link;
}

// ---- Entry points ----

void ZovuruShare::twitterAppShare(Screen screen)
{
    if (!online())
        return;
    auto me = self();
    // The captured shared_ptr keeps the object alive until the delayed call runs, even if its
    // owner has let go.
    platform::RunLoop::main().after(kDelay, [me, screen] { me->iOS6_twitterAppCall_Param(screen); });
}

void ZovuruShare::faceBookAppShare(Screen screen)
{
    if (!online())
        return;
    auto me = self();
    platform::RunLoop::main().after(kDelay, [me, screen] { me->iOS6_faceBookAppShareCall_Param(screen); });
}

void ZovuruShare::performSelectorForEmail(Screen screen)
{
    if (!online())
        return;
    auto me = self();
    platform::RunLoop::main().after(kDelay, [me, screen] { me->mailAction(screen); });
}

void ZovuruShare::twitterImageShare_withImage(Screen screen, Picture picture)
{
    if (!online())
        return;
    auto me = self();
    platform::RunLoop::main().after(kDelay, [me, screen, picture] { me->imageShareTwitter_iOS6_DoubleParam(screen, picture); });
}

void ZovuruShare::faceBookImageShareCall_withImage(Screen screen, Picture picture)
{
    if (!online())
        return;
    auto me = self();
    platform::RunLoop::main().after(kDelay, [me, screen, picture] { me->faceBookImageShare_iOS6_DoubleParam(screen, picture); });
}

void ZovuruShare::MailImageShareCall_withImage(Screen screen, Picture picture)
{
    if (!online())
        return;
    // Unlike the other entry points, this one runs at once, without the run-loop delay.
    loadMailWithImage_withImage(std::move(screen), std::move(picture));
}

// ---- Sheets ----

void ZovuruShare::iOS6_twitterAppCall_Param(Screen screen) { sheet(platform::SocialService::Twitter, screen, nullptr); }
void ZovuruShare::iOS6_faceBookAppShareCall_Param(Screen screen) { iOS6_faceBookAppShareCall(std::move(screen)); }
void ZovuruShare::iOS6_faceBookAppShareCall(Screen screen) { sheet(platform::SocialService::Facebook, screen, nullptr); }

void ZovuruShare::imageShareTwitter_iOS6_DoubleParam(Screen screen, Picture picture)
{
    imageShareTwitter_iOS6_withImage(std::move(screen), std::move(picture));
}

void ZovuruShare::faceBookImageShare_iOS6_DoubleParam(Screen screen, Picture picture)
{
    faceBookImageShare_iOS6_withImage(std::move(screen), std::move(picture));
}

void ZovuruShare::imageShareTwitter_iOS6_withImage(Screen screen, Picture picture)
{
    sheet(platform::SocialService::Twitter, screen, std::move(picture));
}

void ZovuruShare::faceBookImageShare_iOS6_withImage(Screen screen, Picture picture)
{
    sheet(platform::SocialService::Facebook, screen, std::move(picture));
}

void ZovuruShare::sheet(platform::SocialService service, const Screen& screen, Picture picture)
{
    auto composer = platform::SocialComposeViewController::composeViewControllerForServiceType(service);
    // A service with no composer, or no screen to present on, ends the share silently.
    if (!composer || !screen)
        return;
    // A recommendation carries the app's share icon; a picture share the picture itself.
    composer->addImage(picture ? picture : platform::Image::named("Share-Icon.png"));
    composer->setInitialText(sheetText());
    screen->presentViewController(composer, true);
}

// ---- Mail ----

void ZovuruShare::mailAction(Screen screen) { loadMail(std::move(screen)); }

void ZovuruShare::loadMail(Screen screen)
{
    // The no-account check comes first, so the setup alert can appear even when screen is null.
    if (!platform::MailComposeViewController::canSendMail()) {
        launchMailAppOnDevice();
        return;
    }
    if (!screen)
        return;
    auto composer = std::make_shared<platform::MailComposeViewController>();
    composer->setMailComposeDelegate(self());
    composer->setBccRecipients({setting("SupportMailAddress")});
    composer->setSubject(text("AppName"));
    composer->setMessageBody(recommendationMailBody(), true);
    screen->presentViewController(composer, true);
}

void ZovuruShare::loadMailWithImage_withImage(Screen screen, Picture picture)
{
    if (!platform::MailComposeViewController::canSendMail()) {
        launchMailAppOnDevice();
        return;
    }
    if (!screen)
        return;
    auto composer = std::make_shared<platform::MailComposeViewController>();
    composer->setMailComposeDelegate(self());
    composer->setSubject(text("AppName"));
    composer->setBccRecipients({setting("SupportMailAddress")});
    // Without a picture the mail goes out with no attachment. The attachment is named after the
    // display name plus ".png".
    if (picture)
        composer->addAttachmentData(picture->pngData(), "image/png",
                                    formatText("%@.png", {setting("CFBundleDisplayName")}));
    composer->setMessageBody(htmlEscaped(mailText()), true);
    screen->presentViewController(composer, true);
}

void ZovuruShare::launchMailAppOnDevice()
{
    // This is the only alert in the file with this object as its delegate. Its index-0 answer
    // opens the sample mailto link.
    platform::AlertView::make(text("NoMailAccounts"), text("SetupMail"), self(), "", {text("Settings"), text("Cancel")})
        ->show();
}

void ZovuruShare::alertView_clickedButtonAtIndex(platform::AlertView&, int buttonIndex)
{
    if (buttonIndex == 0)
        platform::Application::shared().openURL(sampleMailLink());
}

void ZovuruShare::mailComposeController_didFinishWithResult_error(platform::MailComposeViewController& controller,
                                                                  platform::MailComposeResult result, const std::string&)
{
    using R = platform::MailComposeResult;
    // A failed send must not look like one that went.
    if (result != R::Cancelled && result != R::Saved && result != R::Sent)
        platform::AlertView::make(text("Email"), text("SendingFailed"), nullptr, text("Ok"))->show();
    // The composer is dismissed whatever the result, after any failure alert has been shown.
    removeViewController(controller);
}

void ZovuruShare::removeViewController(platform::ViewController& controller) { controller.dismissViewController(true); }
