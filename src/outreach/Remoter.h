#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Text.h"

/// The remote promotion panel ("Promotion": enabled|min sessions|title|button|description|address) shown
/// after enough sessions and never twice in a row with the same title, and the short notice
/// ("CDpromotion": enabled|text) shown at every start while it is set.
class Remoter : public eng::Component {
public:
    /// Target address of the current promotion (empty while unset).
    std::string Link;
    eng::Ref<eng::GameObject> PrormoPanel;
    eng::Ref<eng::GameObject> PrormoCD;
    eng::Ref<eng::Text> title;
    eng::Ref<eng::Text> discription;
    eng::Ref<eng::Text> button;
    eng::Ref<eng::Text> CDdiscription;

    static constexpr const char* kTitleLast = "TitleLast";
    static constexpr const char* kSessionNum = "SessionNum";
    static constexpr const char* kPromotion = "Promotion";
    static constexpr const char* kCDpromotion = "CDpromotion";

    void Start() override;
    /// Opens the promotion's address and closes the panel.
    void GoLink();

    static void Reflect(eng::TypeBuilder<Remoter>& t) {
        t.Field("Link", &Remoter::Link)
            .Field("PrormoPanel", &Remoter::PrormoPanel)
            .Field("PrormoCD", &Remoter::PrormoCD)
            .Field("title", &Remoter::title)
            .Field("discription", &Remoter::discription)
            .Field("button", &Remoter::button)
            .Field("CDdiscription", &Remoter::CDdiscription)
            .Op("GoLink", &Remoter::GoLink);
    }

private:
    void TestCD();
};
