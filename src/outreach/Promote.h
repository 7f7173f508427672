#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"

/// Counts sessions and, once enough have passed (remote "FollowerSessions"), shows the follow panel once:
/// five buttons that open the maker's pages.
class Promote : public eng::Component {
public:
    /// The maker's pages on the five services the follow panel links to.
    std::string VK = "https://vk.com/quarryworks";
    std::string FB = "https://www.facebook.com/quarryworks";
    std::string TW = "https://twitter.com/quarryworks";
    std::string IN = "https://www.instagram.com/quarryworks";
    std::string DC = "https://discord.gg/quarryworks";
    /// The follow panel (optional).
    eng::Ref<eng::GameObject> askSub;

    static constexpr const char* kSessionNum = "SessionNum";
    static constexpr const char* kAskSub = "AskSub";
    static constexpr const char* kFollowerSessions = "FollowerSessions";

    void Awake() override;
    /// Opens page `web` (0 VK, 1 FB, 2 TW, 3 IN, 4 DC, anything else FB).
    void Link(int web);

    static void Reflect(eng::TypeBuilder<Promote>& t) {
        t.Field("VK", &Promote::VK)
            .Field("FB", &Promote::FB)
            .Field("TW", &Promote::TW)
            .Field("IN", &Promote::IN)
            .Field("DC", &Promote::DC)
            .Field("askSub", &Promote::askSub)
            .Op("Link", &Promote::Link);
    }
};
