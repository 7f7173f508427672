#pragma once

#include <string>
#include <vector>

namespace eng {

class UiSystem;

/// What a layout check looks for besides rectangles leaving the screen and overlapping.
struct LayoutCheckOptions {
    /// Controls (buttons, toggles, sliders, drop-downs, fields) must be at least this many screen
    /// pixels tall; 0 leaves their height unchecked.
    float minTouchPixels = 0.0f;
};

/// Checks the interface as it is laid out now, as far as it can be seen: a backdrop that covers the
/// whole screen and takes the pointer (an open menu, a first-run card, a confirmation) hides what
/// was drawn before it. Every shown control and every visible image or text must lie on the screen
/// (inside the viewport that clips it, where one does), and none may overlap another that is
/// neither its ancestor nor its descendant (a control counts as one piece with everything below
/// it); an image that takes no pointer input may lie under what is drawn after it (a shade, a panel),
/// and a text may have its shadow. Returns one line per fault, naming the elements; empty when the
/// layout fits.
std::vector<std::string> CheckLayout(UiSystem& ui, const LayoutCheckOptions& options = {});

}  // namespace eng
