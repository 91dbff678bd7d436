#pragma once

#include <string>

namespace platform {

class MailComposeViewController;

// How a mail composer ended.
enum class MailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

// Told when the user leaves a mail composer; it is up to the delegate to dismiss it.
class MailComposeViewControllerDelegate {
public:
    virtual ~MailComposeViewControllerDelegate() = default;
    // `error` is empty unless the result is Failed.
    virtual void mailComposeController_didFinishWithResult_error(MailComposeViewController& controller,
                                                                 MailComposeResult result,
                                                                 const std::string& error) = 0;
};

}  // namespace platform
