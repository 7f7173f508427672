/*
 * Colours the level images and fills the label from the renderer's current quality level. Refresh
 * reads that level on enable and in every LateUpdate and keeps no copy, so changes made elsewhere
 * show up too.
 */
#include "menus/QualityMarker.h"

#include <string>

#include "platform/core/World.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextCatalog.h"

void QualityMarker::Reflect(eng::TypeBuilder<QualityMarker>& t) {
    t.Field("levels", &QualityMarker::levels)
        .Field("label", &QualityMarker::label)
        .Field("activeColor", &QualityMarker::activeColor)
        .Field("idleColor", &QualityMarker::idleColor);
}

void QualityMarker::Refresh() {
    const eng::RenderSystem* render = world().GetSystem<eng::RenderSystem>();
    // Without a renderer, -1 matches no index: all images turn idle and the label is emptied.
    const int level = render ? render->GetQualityLevel() : -1;
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (eng::Image* img = levels[i].Get()) img->color = static_cast<int>(i) == level ? activeColor : idleColor;
    if (eng::Text* t = label.Get()) {
        std::string shown = level >= 0 ? eng::TextCatalog::Tr("In use: {0}", {eng::TextCatalog::Tr(eng::RenderSystem::QualityName(level))})
                                         : std::string();
        if (t->text != shown) t->text = std::move(shown);
    }
}
