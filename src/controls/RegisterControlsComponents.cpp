#include "controls/RegisterControlsComponents.h"

#include "controls/PlayerController.h"
#include "platform/core/Reflect.h"

void RegisterControlsComponents() {
    auto& r = eng::TypeRegistry::Instance();
    r.Add<PlayerController>("PlayerController");
}
