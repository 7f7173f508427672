#pragma once

namespace eng {

/// Registers the interface components with the type registry under their class names (Canvas,
/// CanvasScaler, RectTransform, RectMask2D, Image, Text, Button, Toggle, ToggleGroup, Slider, Dropdown,
/// InputField), so that scene and template files can use them. Safe to call more than once.
void RegisterUiComponents();

}  // namespace eng
