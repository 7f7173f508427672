/*
 * Ties the renderer's component classes to string names in the shared TypeRegistry instance. The
 * name is given apart from the class, so renaming a class leaves its registered name unchanged
 * until the string is edited too.
 */
#include "platform/render/RenderComponents.h"

#include "platform/core/Reflect.h"
#include "platform/render/Camera.h"
#include "platform/render/Environment.h"
#include "platform/render/Light.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/PostProcess.h"

namespace eng {

void RegisterRenderComponents() {
    TypeRegistry& r = TypeRegistry::Instance();
    r.Add<MeshFilter>("MeshFilter");
    r.Add<MeshRenderer>("MeshRenderer");
    r.Add<Camera>("Camera");
    r.Add<Light>("Light");
    r.Add<ParticleSystem>("ParticleSystem");
    r.Add<PostProcess>("PostProcess");
    r.Add<Environment>("Environment");
}

}  // namespace eng
