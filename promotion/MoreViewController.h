#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Geometry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

// The legal page: the disclaimer about who owns the pictures, under a bar with the maker's name
// and a close button. Presented modally; a new page per opening. The tablet's page is
// MoreViewController_iPad.
class MoreViewController : public platform::ViewController {
public:
    MoreViewController();

    std::string className() const override { return "MoreViewController"; }

    const std::shared_ptr<platform::ScrollView>& textScroller() const { return textScroller_; }
    const std::shared_ptr<platform::Button>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<platform::Label>& designLabel() const { return designLabel_; }
    const std::shared_ptr<platform::View>& topbarView() const { return topbarView_; }
    // The label holding the text (null until the view has loaded).
    const std::shared_ptr<platform::Label>& textLabel() const { return textLabel_; }

    void viewDidLoad() override;
    void viewDidUnload() override;
    void cancelButtonPressed(platform::View* sender);

    static const std::string& legalText();

protected:
    explicit MoreViewController(std::string interfaceName);
    // Where the devices differ: the close button's y (given its interface-file y) and the text
    // label's frame before it is sized to its text.
    virtual double closeButtonY(double fileY) const;
    virtual platform::Rect textLabelFrame() const;

private:
    std::shared_ptr<platform::ScrollView> textScroller_;
    std::shared_ptr<platform::Button> cancelButton_;
    std::shared_ptr<platform::Label> designLabel_;
    std::shared_ptr<platform::View> topbarView_;
    std::shared_ptr<platform::Label> textLabel_;
};
