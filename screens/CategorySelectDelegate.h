#pragma once

#include <string>

class CategoryController;

// Told which category the user chose in the category list ("0": the home entry).
class CategorySelectDelegate {
public:
    virtual ~CategorySelectDelegate() = default;
    virtual void categorySelectWithId_withLockStatus_viewController(const std::string& categoryId, bool lockStatus,
                                                                     CategoryController* viewController) = 0;
};
