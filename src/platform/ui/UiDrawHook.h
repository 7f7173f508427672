#pragma once

#include "platform/ui/Rect.h"

namespace eng {

class UiDrawBuilder;

/// Lets a component that is not a graphic draw on its object's rectangle, before the object's children
/// (under them) or after them (over them). Input fields draw their selection and caret this way.
class IUiDrawHook {
public:
    virtual ~IUiDrawHook() = default;
    virtual void DrawBeforeChildren(UiDrawBuilder&, const Rect&) {}
    virtual void DrawAfterChildren(UiDrawBuilder&, const Rect&) {}
};

}  // namespace eng
