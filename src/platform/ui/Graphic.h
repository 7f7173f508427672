#pragma once

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Rect.h"
#include "platform/ui/Transient.h"

namespace eng {

class Canvas;
class RectTransform;
class UiDrawBuilder;

/// Base of everything an interface draws in its rectangle. The drawn colour is `color` times the tint
/// of the control that owns it (pressed, disabled, ...) with the alpha also multiplied by the fade the
/// control asks for (a toggle's on-graphic); neither of those two is content.
class Graphic : public Component {
public:
    Vec4 color{1.0f};
    /// Takes pointer input (blocks the elements below it). Alpha does not matter.
    bool raycastTarget = true;

    RectTransform* rectTransform() const;
    /// The nearest enclosing canvas, or null.
    Canvas* canvas() const;

    void SetTint(Vec4 tint) { m_look->tint = tint; }
    Vec4 tint() const { return m_look->tint; }
    void SetAlphaMultiplier(float a) { m_look->alphaMultiplier = a; }
    float alphaMultiplier() const { return m_look->alphaMultiplier; }
    /// The colour quads are drawn with.
    Vec4 drawColor() const { return color * m_look->tint * Vec4(1.0f, 1.0f, 1.0f, m_look->alphaMultiplier); }

    /// Appends this graphic's quads for rectangle `rect` (its local rectangle).
    virtual void Populate(UiDrawBuilder& builder, const Rect& rect) = 0;
    /// Whether a hit at `local` inside `rect` counts (shapes with holes or rounded corners may refuse).
    virtual bool IsRaycastLocationValid(Vec2 local, const Rect& rect) const;

    void Awake() override;

    /// Declares the fields every graphic has, for a derived class's registration.
    template <class T>
    static void ReflectGraphic(TypeBuilder<T>& t) {
        t.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
    }

private:
    struct Look {
        Vec4 tint{1.0f};
        float alphaMultiplier = 1.0f;
    };
    Transient<Look> m_look;
};

}  // namespace eng
