/*
 * Resolves which canvas draws a nested one by walking up the parent chain, skipping disabled
 * canvases. Settings such as the camera are then read from that root.
 */
#include "platform/ui/Canvas.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/World.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

namespace eng {

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
    t.Field("renderMode", &Canvas::renderMode)
        .Field("worldCamera", &Canvas::worldCamera)
        .Field("planeDistance", &Canvas::planeDistance)
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("overrideSorting", &Canvas::overrideSorting);
}

void Canvas::Awake() {
    // The rectangle is added before registration, so the system receives a canvas that already has
    // one.
    if (!gameObject().GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
    if (UiSystem* ui = world().GetSystem<UiSystem>()) ui->RegisterCanvas(*this);
}

bool Canvas::isRootCanvas() const {
    if (overrideSorting) return true;
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (const Canvas* c = t->gameObject().GetComponent<Canvas>(); c && c->enabled()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    if (overrideSorting) return root;
    // Each enabled canvas found replaces the previous candidate, so the outermost wins unless one
    // overrides sorting. With A above B above C and B overriding, C resolves to B.
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (Canvas* c = t->gameObject().GetComponent<Canvas>(); c && c->enabled()) {
            root = c;
            if (c->overrideSorting) break;
        }
    return root;
}

const Canvas* Canvas::rootCanvas() const { return const_cast<Canvas*>(this)->rootCanvas(); }

GameObject* Canvas::eventCamera() const {
    const Canvas* root = rootCanvas();
    // A nested canvas's own renderMode and worldCamera have no effect here.
    if (root->renderMode != RenderMode::ScreenSpaceCamera) return nullptr;
    return root->worldCamera.Get();
}

}  // namespace eng
