/*
 * Builds the legal page from the interface file whose name the constructor receives:
 * "MoreViewController" here, or a subclass's own. viewDidLoad stretches the bar, close button,
 * name label and scroll view to the screen. Only when no text label exists yet, it adds one
 * holding legalText into the scroll view and sizes the scrolled content to it. Subclasses change
 * just two layout steps, closeButtonY and textLabelFrame. viewDidUnload drops the scroll view and
 * label, so the next load builds them again.
 */
#include "promotion/MoreViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Screen.h"
#include "services/util/HexaColor.h"

using namespace platform;

namespace {
Color hex(const char* text) { return HexaColor::colorWithHexString(text); }
}  // namespace

// The public constructor loads this class's own interface file.
MoreViewController::MoreViewController() : MoreViewController("MoreViewController") {}

MoreViewController::MoreViewController(std::string interfaceName) : ViewController(std::move(interfaceName))
{
    outlet("textScroller", textScroller_);
    outlet("cancelButton", cancelButton_);
    outlet("designLabel", designLabel_);
    outlet("topbarView", topbarView_);
    action("cancelButtonPressed", [this](View* sender) { cancelButtonPressed(sender); });
}

// The phone puts the close button 5 points from the top, whatever y the interface file gives.
double MoreViewController::closeButtonY(double) const { return 5; }

Rect MoreViewController::textLabelFrame() const
{
    // Scales a frame laid out for a 320 x 568 screen. On 375 x 667 it is about 5.9 in, 357.4 wide
    // and 234.9 high. sizeToFit in viewDidLoad then sizes the label to its text.
    const Rect s = Screen::bounds();
    return {5 * s.width() / 320, 0, 305 * s.width() / 320, 200 * s.height() / 568};
}

void MoreViewController::viewDidLoad()
{
    auto v = view();
    const Rect screen = Screen::bounds();
    v->setFrame(screen);
    v->setBackgroundColor(hex("ffffff"));
    const double width = v->bounds().width();

    // Stays 0 without a bar, so the scroll view then takes the view's whole height.
    double barHeight = 0;
    if (topbarView_) {
        topbarView_->setBackgroundColor(hex("d2d3d3"));
        barHeight = topbarView_->frame().height();
        // The divider sits in the bar's last point row, laid out against the view's width before
        // the bar itself is widened to it.
        auto line = std::make_shared<View>(Rect{0, barHeight - 1, width, 1});
        line->setBackgroundColor(hex("404856"));
        topbarView_->addSubview(line);
        topbarView_->setFrame({0, 0, width, barHeight});
    }
    if (cancelButton_) {
        Rect f = cancelButton_->frame();
        // Right-aligned 5 points from the edge, at the y the hook gives.
        cancelButton_->setFrame({width - f.width() - 5, closeButtonY(f.y()), f.width(), f.height()});
    }
    if (designLabel_) {
        designLabel_->setFrame({0, 0, width, designLabel_->frame().height()});
        designLabel_->setText(Bundle::main().infoString("Company Name"));
        designLabel_->setTextColor(hex("404856"));
    }
    if (textScroller_) {
        Rect f = textScroller_->frame();
        // The width is scaled by screen width over 320, and the height fills the view under the
        // bar.
        textScroller_->setFrame({f.x(), f.y(), f.width() * screen.width() / 320, v->bounds().height() - barHeight});
        textScroller_->setBackgroundColor(hex("ffffff"));
        // Prevents a second label when the view loads again without viewDidUnload having cleared
        // the first.
        if (!textLabel_) {
            textScroller_->setContentSize({0, 0});
            textLabel_ = std::make_shared<Label>(textLabelFrame());
            textLabel_->setText(legalText());
            textLabel_->setNumberOfLines(0);
            textLabel_->setTextColor(hex("000000"));
            textLabel_->setUserInteractionEnabled(false);
            textLabel_->setBackgroundColor(Color::clear());
            textLabel_->sizeToFit();
            textScroller_->addSubview(textLabel_);
            // Content as wide as the scroll view, so only vertical scrolling happens. Its height
            // is the sized label's plus 20 points of margin at the end.
            textScroller_->setContentSize({textScroller_->bounds().width(), textLabel_->frame().height() + 20});
        }
    }
}

void MoreViewController::viewDidUnload()
{
    // The label goes with its scroll view, so a view loaded again shows the text again.
    textScroller_.reset();
    textLabel_.reset();
}

void MoreViewController::cancelButtonPressed(View*) { dismissViewController(true); }

const std::string& MoreViewController::legalText()
{
    // A static local, built on the first call, so every caller gets the same reference for the
    // life of the program.
    static const std::string text =
        "\n"
        "Legal Disclaimer:\n"
        "\n"
        "All the wallpapers, pictures and other contents shown in this app belong to their respective owners, who hold all rights to them. Example Wallpaper Studio claims no credit or authority over any of them, is not responsible for what they depict and does not claim to own them. We only use pictures collected from resources on the web that we believe to be free to share, and we show them for the enjoyment of our users.\n"
        "\n"
        "If you own a picture or any other content shown here and believe that your rights in it are infringed in any way, please get in touch with us with the necessary information, and we will look into it and act on it as quickly as we can, which may include removing the content.\n"
        "\n"
        "To help us deal with your request quickly and fairly, please make sure that your message carries the following information, so that we can check it without waiting:\n"
        "\u2022\tEvidence of the violation, with details that identify you as the owner of the picture or content;\n"
        "\u2022\tA statement that the information you give is accurate, with your suggestions about the content used;\n"
        "\u2022\tProof of your authority if you act on behalf of the owner;\n"
        "\u2022\tYour contact details: e-mail address, telephone number and web address;\n"
        "\u2022\tYour physical or electronic signature.\n"
        "\n"
        "You can reach us by e-mail at support@wallpaper-maker.example or through our page on Facebook at facebook.com/ExampleWallpaperStudio.";
    return text;
}
