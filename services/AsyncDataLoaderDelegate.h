#pragma once

#include <string>

#include "platform/foundation/Json.h"

// Receives the outcome of one endpoint call, on the main loop.
class AsyncDataLoaderDelegate {
public:
    virtual ~AsyncDataLoaderDelegate() = default;

    // The reply's "data" (null when the reply had none).
    virtual void returnResult(const json& data) = 0;

    // The call of `method` ended without a usable reply (transport failure, HTTP status other than
    // 200, a body that is not a JSON object, "status" not 200, "data" empty or null). Called
    // exactly when returnResult is not.
    virtual void requestFailed(const std::string& /*method*/) {}
};
