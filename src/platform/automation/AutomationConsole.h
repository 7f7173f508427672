#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/World.h"

namespace eng {

class PrefStore;
struct FieldInfo;
class InputInjector;

/// Drives a World from JSON lines (one request per line, one answer per line) so that end-to-end
/// tests, scripted demos and benchmarks can run the game without a window. The protocol is described
/// in the README ("Automation console").
class AutomationConsole {
public:
    using Singleton = std::function<Component*()>;
    /// Hook for commands the engine layer does not know (input injection, screenshots, ...).
    using Extension = std::function<nlohmann::json(const nlohmann::json& request)>;

    /// Most frames one "step" request runs; a larger count is cut to this and the answer says so.
    static constexpr int kMaxStepFrames = 10000;
    /// Deepest nesting of arrays and objects a request may have.
    static constexpr int kMaxDepth = 64;

    explicit AutomationConsole(World& world) : m_world(world) {}

    /// Lowers the most frames one "step" request runs (1..kMaxStepFrames; others are refused), for
    /// callers that need every request short, such as the fuzzer.
    bool SetStepFrameCap(int frames) {
        if (frames < 1 || frames > kMaxStepFrames) return false;
        m_stepFrameCap = frames;
        return true;
    }
    int stepFrameCap() const { return m_stepFrameCap; }

    /// Publishes a single instance under `name` (for example "scenesettings.SS").
    void AddSingleton(const std::string& name, Singleton get) { m_singletons[name] = std::move(get); }
    /// Adds a command; its handler answers with a JSON object (it gets "ok": true unless it sets "ok").
    void AddCommand(const std::string& name, Extension handler) { m_commands[name] = std::move(handler); }

    /// Answers one request line.
    std::string HandleLine(const std::string& line);
    /// Answers one request.
    nlohmann::json Handle(const nlohmann::json& request);
    /// Reads requests from `in` until end of input or a "quit" request, answering on `out`.
    void Run(std::istream& in, std::ostream& out);

    bool quit() const { return m_quit; }
    /// True when Run ended because the answers could no longer be written.
    bool outputLost() const { return m_outputLost; }

private:
    Component* FindTarget(const nlohmann::json& req, std::string& error);
    nlohmann::json AccessField(const FieldInfo& field, Component* record, const std::string& what, bool get,
                               const nlohmann::json& req);
    World& m_world;
    std::map<std::string, Singleton> m_singletons;
    std::map<std::string, Extension> m_commands;
    int m_stepFrameCap = kMaxStepFrames;
    bool m_quit = false;
    bool m_outputLost = false;
};

}  // namespace eng
