/*
 * Binds each concrete interface component type to the string under which the type registry knows
 * it.
 */
#include "platform/ui/RegisterUiComponents.h"

#include "platform/core/Reflect.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/GridAnchors.h"
#include "platform/ui/PortraitLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"

namespace eng {

// Scene and template files refer to components by these strings, so changing one breaks the files
// that use it. A new component needs its own line here. The base class Selectable has no entry; a
// control such as Slider publishes the shared fields itself through ReflectSelectable.
void RegisterUiComponents() {
    TypeRegistry& r = TypeRegistry::Instance();
    r.Add<RectTransform>("RectTransform");
    r.Add<Canvas>("Canvas");
    r.Add<PortraitLayout>("PortraitLayout");
    r.Add<CanvasScaler>("CanvasScaler");
    r.Add<RectMask2D>("RectMask2D");
    r.Add<Image>("Image");
    r.Add<Text>("Text");
    r.Add<Button>("Button");
    r.Add<ToggleGroup>("ToggleGroup");
    r.Add<Toggle>("Toggle");
    r.Add<Slider>("Slider");
    r.Add<Dropdown>("Dropdown");
    r.Add<InputField>("InputField");
    r.Add<ScrollRect>("ScrollRect");
    r.Add<FlowLayout>("FlowLayout");
    r.Add<GridAnchors>("GridAnchors");
}

}  // namespace eng
