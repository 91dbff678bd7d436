/*
 * Composes a mail message and stores it as an .eml file rather than sending it. Setters store the
 * fields and call refresh(), which updates the shown labels only once viewDidLoad has made them.
 * send() and saveDraft() render messageText into the Outbox or Drafts folder under the app's home
 * and then call finish(), as cancel() does. finish() acts once: it tells the delegate the result
 * and releases it, and later send, saveDraft or cancel calls do nothing.
 */
#include "platform/services/MailComposeViewController.h"

#include <openssl/evp.h>

#include <cstdio>
#include <ctime>

#include "platform/foundation/Dates.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/services/SheetBar.h"
#include "platform/ui/Button.h"

namespace platform {

namespace {

bool g_canSendMail = true;

std::string base64Lines(const std::string& bytes)
{
    std::string out;
    // 57 input bytes make one 76-character line.
    for (std::size_t at = 0; at < bytes.size(); at += 57) {
        std::size_t n = std::min<std::size_t>(57, bytes.size() - at);
        unsigned char line[80];
        int len = EVP_EncodeBlock(line, reinterpret_cast<const unsigned char*>(bytes.data() + at), int(n));
        out.append(reinterpret_cast<const char*>(line), std::size_t(len));
        out += "\r\n";
    }
    return out;
}

std::string base64(const std::string& bytes)
{
    // Leaves room for the encoded text and the NUL that EVP_EncodeBlock writes. For example, 5
    // bytes need 8 characters, so 9 are reserved and the string is then cut back to 8.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                              reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    out.resize(std::size_t(len));
    return out;
}

bool isPlainAddress(const std::string& address)
{
    auto at = address.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= address.size() || address.find('@', at + 1) != std::string::npos)
        return false;
    if (address.size() > 254)
        return false;
    for (char c : address) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f)
            return false;
        if (std::string_view("<>()[]\\,;:\"").find(c) != std::string_view::npos)
            return false;
    }
    return address.find('.', at) != std::string::npos;
}

bool isPrintableAscii(const std::string& text)
{
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7f)
            return false;
    }
    return true;
}

// Line breaks and other control characters become blanks.
std::string oneLine(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    return out;
}

std::string headerText(const std::string& text)
{
    std::string line = oneLine(text);
    // ASCII text goes in as it is. Any other byte makes the whole line an RFC 2047 base64 encoded
    // word.
    if (isPrintableAscii(line))
        return line;
    return "=?UTF-8?B?" + base64(line) + "?=";
}

bool isMimeToken(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || std::string_view("!#$&^_.+-").find(c) != std::string_view::npos))
            return false;
    return true;
}

std::string mimeType(const std::string& type)
{
    auto slash = type.find('/');
    // Both halves must be MIME tokens: "text/plain" is kept, while "text" or "text/pl ain" become
    // application/octet-stream.
    if (slash != std::string::npos && isMimeToken(type.substr(0, slash)) && isMimeToken(type.substr(slash + 1)))
        return type;
    return "application/octet-stream";
}

std::string fileNameParameter(const std::string& name)
{
    std::string plain = oneLine(name);
    // Quotes or backslashes would end the quoted name early. Such names, like non-ASCII ones, take
    // the RFC 2231 form instead.
    if (isPrintableAscii(plain) && plain.find_first_of("\"\\") == std::string::npos)
        return "filename=\"" + plain + "\"";
    // RFC 2231: UTF-8, percent-escaped.
    return "filename*=UTF-8''" + percentEncoded(plain);
}

std::string addressList(const std::vector<std::string>& addresses)
{
    std::string out;
    for (const auto& a : addresses) {
        // Addresses that fail isPlainAddress are left out of the header without notice, while
        // refresh() still shows every address as given.
        if (!isPlainAddress(a))
            continue;
        if (!out.empty())
            out += ", ";
        out += a;
    }
    return out;
}

// What an HTML body says, for showing it: tags dropped, a few entities read, blank runs folded.
std::string readableText(const std::string& html)
{
    std::string out;
    bool inTag = false;
    for (std::size_t i = 0; i < html.size(); ++i) {
        char c = html[i];
        if (inTag) {
            inTag = c != '>';
            continue;
        }
        // A tag becomes at most one blank, so "<p>Hi</p>  there" reads "Hi there".
        if (c == '<') {
            inTag = true;
            if (!out.empty() && out.back() != ' ')
                out += ' ';
            continue;
        }
        static const std::pair<const char*, char> entities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
        bool replaced = false;
        for (const auto& [name, ch] : entities) {
            std::string_view n(name);
            // An entity is matched at the current position and replaced by its character, skipping
            // the rest of its name, so "a&lt;b" reads "a<b".
            if (html.compare(i, n.size(), n) == 0) {
                out += ch;
                i += n.size() - 1;
                replaced = true;
                break;
            }
        }
        if (replaced)
            continue;
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
        // Leading blanks and runs of blanks collapse; a trailing blank is trimmed after the loop.
        if (c == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

std::string rfc5322Date(double date)
{
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t t = static_cast<std::time_t>(date);
    std::tm tm{};
    // Always UTC, with English day and month names and +0000, whatever the locale.
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday], tm.tm_mday,
                  months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

}  // namespace

MailComposeViewController::MailComposeViewController() = default;
MailComposeViewController::~MailComposeViewController() = default;

bool MailComposeViewController::canSendMail() { return g_canSendMail; }
void MailComposeViewController::setCanSendMail(bool can) { g_canSendMail = can; }

std::string MailComposeViewController::outboxDirectory() { return files::join(AppHome::root(), "Outbox"); }
std::string MailComposeViewController::draftsDirectory() { return files::join(AppHome::root(), "Drafts"); }

void MailComposeViewController::setMailComposeDelegate(std::shared_ptr<MailComposeViewControllerDelegate> delegate)
{
    delegate_ = std::move(delegate);
}

void MailComposeViewController::setSubject(std::string subject)
{
    subject_ = std::move(subject);
    refresh();
}

void MailComposeViewController::setMessageBody(std::string body, bool isHTML)
{
    body_ = std::move(body);
    html_ = isHTML;
    refresh();
}

void MailComposeViewController::addAttachmentData(std::string data, std::string mimeType, std::string fileName)
{
    attachments_.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
    refresh();
}

std::string MailComposeViewController::messageText(double date) const
{
    std::string m;
    m += "Date: " + rfc5322Date(date) + "\r\n";
    // A header is left out when its list is empty, and also when every address in the list fails
    // the check.
    if (auto to = addressList(to_); !to.empty())
        m += "To: " + to + "\r\n";
    if (auto cc = addressList(cc_); !cc.empty())
        m += "Cc: " + cc + "\r\n";
    if (auto bcc = addressList(bcc_); !bcc.empty())
        m += "Bcc: " + bcc + "\r\n";
    m += "Subject: " + headerText(subject_) + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    // Body parts always declare UTF-8 and are base64-encoded, so any bytes in the body pass
    // through unchanged.
    const std::string bodyType = std::string(html_ ? "text/html" : "text/plain") + "; charset=UTF-8";
    // Every part is base64, which never holds "--", so the boundary cannot occur inside one.
    const std::string boundary = "=_hdw_part_boundary_7e3f";
    // Without attachments the body is the whole message. With attachments the body is the first
    // part of a multipart/mixed message; each attachment follows under the same boundary, and the
    // closing boundary ends with "--".
    if (attachments_.empty()) {
        m += "Content-Type: " + bodyType + "\r\n";
        m += "Content-Transfer-Encoding: base64\r\n\r\n";
        m += base64Lines(body_);
        return m;
    }
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    m += "--" + boundary + "\r\n";
    m += "Content-Type: " + bodyType + "\r\n";
    m += "Content-Transfer-Encoding: base64\r\n\r\n";
    m += base64Lines(body_);
    for (const auto& a : attachments_) {
        m += "--" + boundary + "\r\n";
        m += "Content-Type: " + mimeType(a.mimeType) + "\r\n";
        m += "Content-Transfer-Encoding: base64\r\n";
        m += "Content-Disposition: attachment; " + fileNameParameter(a.fileName) + "\r\n\r\n";
        m += base64Lines(a.data);
    }
    m += "--" + boundary + "--\r\n";
    return m;
}

bool MailComposeViewController::writeInto(const std::string& folder, std::string& error)
{
    if (!files::createDirectories(folder)) {
        error = "cannot make " + folder;
        return false;
    }
    // One clock reading both names the file and fills the Date header.
    const double now = Dates::now();
    std::time_t t = static_cast<std::time_t>(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    // The stamp is UTC to the second. The counter after it tries -1, -2 and so on until a name is
    // free, so two messages written in the same second both survive.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string path;
    for (int n = 1;; ++n) {
        path = files::join(folder, std::string(stamp) + "-" + std::to_string(n) + ".eml");
        if (!files::exists(path))
            break;
    }
    if (!files::writeAtomically(path, messageText(now))) {
        error = "cannot write " + path;
        return false;
    }
    written_ = path;
    return true;
}

void MailComposeViewController::send()
{
    if (finished_)
        return;
    std::string error;
    // Without a mail account nothing is written and the result is Failed.
    if (!canSendMail())
        finish(MailComposeResult::Failed, "no mail account");
    else if (writeInto(outboxDirectory(), error))
        finish(MailComposeResult::Sent, "");
    else
        finish(MailComposeResult::Failed, error);
}

void MailComposeViewController::saveDraft()
{
    if (finished_)
        return;
    std::string error;
    if (writeInto(draftsDirectory(), error))
        finish(MailComposeResult::Saved, "");
    else
        finish(MailComposeResult::Failed, error);
}

void MailComposeViewController::cancel() { finish(MailComposeResult::Cancelled, ""); }

void MailComposeViewController::finish(MailComposeResult result, const std::string& error)
{
    if (finished_)
        return;
    // Set before the delegate runs, so a send or cancel from inside that call is ignored.
    finished_ = true;
    // The delegate normally dismisses us from inside the call; keep both alive through it.
    auto self = shared_from_this();
    // Moving the delegate out releases the controller's hold on it after this single call.
    auto delegate = std::move(delegate_);
    if (delegate)
        delegate->mailComposeController_didFinishWithResult_error(*this, result, error);
}

void MailComposeViewController::viewDidLoad()
{
    auto v = view();
    v->setBackgroundColor(Color::whiteColor());
    const double width = v->bounds().width();
    auto bar = std::make_shared<SheetBar>(width, "New Message", "Cancel", "Send");
    std::weak_ptr<ViewController> weak = weak_from_this();
    // Button actions reach the controller through a weak pointer, so the view they live in does
    // not keep its controller alive. A tap after the controller has gone does nothing.
    auto self = [weak] { return std::static_pointer_cast<MailComposeViewController>(weak.lock()); };
    bar->leftButton()->addAction(ControlEvent::TouchUpInside, [self](View*) {
        if (auto s = self())
            s->cancel();
    });
    bar->rightButton()->addAction(ControlEvent::TouchUpInside, [self](View*) {
        if (auto s = self())
            s->send();
    });
    v->addSubview(bar);
    // The labels start with zero height; refresh() sizes them to their text and places the body 12
    // points below the fields.
    fields_ = std::make_shared<Label>(Rect{12, SheetBar::kHeight + 6, width - 24, 0});
    fields_->setNumberOfLines(0);
    fields_->setFont(Font::systemFont(14));
    fields_->setTextColor(Color::white(0.3));
    v->addSubview(fields_);
    bodyLabel_ = std::make_shared<Label>(Rect{12, 0, width - 24, 0});
    bodyLabel_->setNumberOfLines(0);
    bodyLabel_->setFont(Font::systemFont(15));
    v->addSubview(bodyLabel_);
    // Anchored 12 points from the right and 8 from the bottom; the flexible margins keep it there
    // when the view resizes.
    auto save = std::make_shared<Button>(Rect{width - 112, v->bounds().height() - 44, 100, 36});
    save->setTitle("Save Draft");
    save->setTitleColor(Color::rgba(0.0, 0.48, 1.0));
    save->setTitleFont(Font::systemFont(15));
    save->setAutoresizingMask(AutoresizeFlexibleLeftMargin | AutoresizeFlexibleTopMargin);
    save->addAction(ControlEvent::TouchUpInside, [self](View*) {
        if (auto s = self())
            s->saveDraft();
    });
    v->addSubview(save);
    refresh();
}

void MailComposeViewController::refresh()
{
    // Before viewDidLoad there are no labels, so setters only store their values and viewDidLoad's
    // own call shows them.
    if (!fields_)
        return;
    auto list = [](const std::vector<std::string>& l) {
        std::string out;
        for (const auto& a : l)
            out += (out.empty() ? "" : ", ") + a;
        return out;
    };
    std::string fields;
    if (!to_.empty())
        fields += "To: " + list(to_) + "\n";
    if (!cc_.empty())
        fields += "Cc: " + list(cc_) + "\n";
    if (!bcc_.empty())
        fields += "Bcc: " + list(bcc_) + "\n";
    fields += "Subject: " + subject_;
    for (const auto& a : attachments_)
        fields += "\nAttachment: " + a.fileName + " (" + std::to_string(a.data.size()) + " bytes)";
    const double width = fields_->frame().width();
    fields_->setText(fields);
    Rect f = fields_->frame();
    // A height of 1e6 leaves the fit effectively unbounded, so the label grows to its full text.
    fields_->setFrame({f.x(), f.y(), width, fields_->sizeThatFits({width, 1e6}).height});
    // HTML bodies are shown as readableText, while the written file keeps the HTML itself.
    bodyLabel_->setText(html_ ? readableText(body_) : body_);
    bodyLabel_->setFrame({f.x(), fields_->frame().maxY() + 12, width, bodyLabel_->sizeThatFits({width, 1e6}).height});
}

}  // namespace platform
