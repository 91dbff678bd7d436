#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/services/MailComposeViewControllerDelegate.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace platform {

// A modal mail composer. There is no mail account on the desktop: "Send" writes the message as an
// .eml file into the app home's Outbox/ folder and "Save" into Drafts/, where it can be read.
// The delegate is kept alive until the composer has reported how it ended.
class MailComposeViewController : public ViewController {
public:
    struct Attachment {
        std::string data;
        std::string mimeType;
        std::string fileName;
    };

    MailComposeViewController();
    ~MailComposeViewController() override;

    std::string className() const override { return "MailComposeViewController"; }

    // Whether a mail account is set up (configurable; yes by default).
    static bool canSendMail();
    static void setCanSendMail(bool can);
    // Where sent and saved messages go.
    static std::string outboxDirectory();
    static std::string draftsDirectory();

    void setMailComposeDelegate(std::shared_ptr<MailComposeViewControllerDelegate> delegate);
    std::shared_ptr<MailComposeViewControllerDelegate> mailComposeDelegate() const { return delegate_; }

    void setToRecipients(std::vector<std::string> recipients) { to_ = std::move(recipients); }
    void setCcRecipients(std::vector<std::string> recipients) { cc_ = std::move(recipients); }
    void setBccRecipients(std::vector<std::string> recipients) { bcc_ = std::move(recipients); }
    void setSubject(std::string subject);
    void setMessageBody(std::string body, bool isHTML);
    void addAttachmentData(std::string data, std::string mimeType, std::string fileName);

    const std::vector<std::string>& toRecipients() const { return to_; }
    const std::vector<std::string>& ccRecipients() const { return cc_; }
    const std::vector<std::string>& bccRecipients() const { return bcc_; }
    const std::string& subject() const { return subject_; }
    const std::string& messageBody() const { return body_; }
    bool isBodyHTML() const { return html_; }
    const std::vector<Attachment>& attachments() const { return attachments_; }

    // ---- The user's choices (the composer's buttons) ----
    void send();
    void saveDraft();
    void cancel();

    // The message as RFC 5322 text with MIME parts. Addresses that are not plain addresses are
    // left out and line breaks never reach a header, so no text can add headers of its own.
    std::string messageText(double date) const;
    // The path written by the last send or save ("" before).
    const std::string& writtenPath() const { return written_; }

    void viewDidLoad() override;

private:
    void finish(MailComposeResult result, const std::string& error);
    bool writeInto(const std::string& folder, std::string& error);
    void refresh();

    std::shared_ptr<MailComposeViewControllerDelegate> delegate_;
    std::vector<std::string> to_, cc_, bcc_;
    std::string subject_;
    std::string body_;
    bool html_ = false;
    std::vector<Attachment> attachments_;
    std::string written_;
    bool finished_ = false;
    std::shared_ptr<Label> fields_;
    std::shared_ptr<Label> bodyLabel_;
};

}  // namespace platform
