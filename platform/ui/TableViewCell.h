#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform {

class ImageView;
class Label;
class TableView;

enum class TableViewCellStyle { Default, Subtitle };

// One row of a table. Its content view fills it; the background view lies under it, and the
// selected-background view replaces the background while the row is selected or pressed.
class TableViewCell : public View {
public:
    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, std::string reuseIdentifier = "");

    std::string className() const override { return "TableViewCell"; }

    TableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    const std::shared_ptr<View>& contentView() const { return content_; }

    // Made on first use and placed in the content view.
    std::shared_ptr<Label> textLabel();
    // Subtitle cells only; null for the default style.
    std::shared_ptr<Label> detailTextLabel();
    std::shared_ptr<ImageView> imageView();

    const std::shared_ptr<View>& backgroundView() const { return background_; }
    void setBackgroundView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& selectedBackgroundView() const { return selectedBackground_; }
    void setSelectedBackgroundView(std::shared_ptr<View> view);

    bool isSelected() const { return selected_; }
    void setSelected(bool on);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on);

    void touchesBegan(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;
    void touchesCancelled(const TouchSet& touches) override;

protected:
    void boundsSizeChanged(Size old) override;

private:
    void placeBackgrounds();
    void layoutLabels();
    TableView* table() const;

    TableViewCellStyle style_;
    std::string reuseIdentifier_;
    std::shared_ptr<View> content_;
    std::shared_ptr<Label> text_;
    std::shared_ptr<Label> detail_;
    std::shared_ptr<ImageView> image_;
    std::shared_ptr<View> background_;
    std::shared_ptr<View> selectedBackground_;
    bool selected_ = false;
    bool highlighted_ = false;
};

}  // namespace platform
