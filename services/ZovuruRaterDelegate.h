#pragma once

#include <string>

// What makes a rater; asked to show the store page of an app (the rater itself never asks).
class ZovuruRaterDelegate {
public:
    virtual ~ZovuruRaterDelegate() = default;
    virtual void appRaterOpenWithAppId(const std::string& appId) = 0;
};
