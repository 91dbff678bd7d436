#pragma once

// Asked to close the category list when it sits in a popover.
class CategoryCancelDelegate {
public:
    virtual ~CategoryCancelDelegate() = default;
    virtual void cancelButtonPressed() = 0;
};
