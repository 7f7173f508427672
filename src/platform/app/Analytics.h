#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace eng {

/// One parameter value of an analytics event.
using AnalyticsValue = std::variant<bool, int, double, std::string>;
/// Named parameters of one event, in the order the caller gave them.
using AnalyticsParams = std::vector<std::pair<std::string, AnalyticsValue>>;

/// The analytics service: named custom events with parameters. Sending is the service's business; a call
/// never blocks the frame. Main thread only.
class Analytics {
public:
    virtual ~Analytics() = default;
    /// Records the event `name` with `params`; false when it was not taken (service switched off, bad name).
    virtual bool CustomEvent(const std::string& name, const AnalyticsParams& params) = 0;
};

/// Analytics held in memory: keeps every event for tests and runs without an online layer.
class MemoryAnalytics : public Analytics {
public:
    struct Event {
        std::string name;
        AnalyticsParams params;
    };

    bool CustomEvent(const std::string& name, const AnalyticsParams& params) override {
        events.push_back({name, params});
        return true;
    }

    std::vector<Event> events;
};

}  // namespace eng
