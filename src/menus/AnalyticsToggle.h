#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflect.h"

/// The settings panel's analytics switch, on the toggle it drives: shows whether analytics is on (the
/// "NoAnalytics" flag absent) and stores the player's choice with the flag convention. The online layer
/// reads the flag, so switching off stops queuing and sending at once.
class AnalyticsToggle : public eng::Component {
public:
    /// Preference flag holding the off state.
    static constexpr const char* kNoAnalytics = "NoAnalytics";

    /// Shows the stored state each time the page with the switch is shown.
    void OnEnable() override;
    /// Analytics on (true) or off (false).
    void SetAnalytics(bool on);

    static void Reflect(eng::TypeBuilder<AnalyticsToggle>& t) { t.Op("SetAnalytics", &AnalyticsToggle::SetAnalytics); }
};
