#pragma once

#include "platform/ui/Touch.h"

namespace platform {

// Something that can take touches. What it does not handle goes to nextResponder().
class Responder {
public:
    virtual ~Responder() = default;
    virtual Responder* nextResponder() const { return nullptr; }

    virtual void touchesBegan(const TouchSet& touches);
    virtual void touchesMoved(const TouchSet& touches);
    virtual void touchesEnded(const TouchSet& touches);
    virtual void touchesCancelled(const TouchSet& touches);
};

}  // namespace platform
