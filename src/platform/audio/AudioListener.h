#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflect.h"

namespace eng {

class AudioSystem;

/// Marks the object whose ears the scene is heard through. The most recently enabled listener wins;
/// without one the object tagged "MainCamera" is the listener.
class AudioListener : public Component {
public:
    AudioListener() = default;
    AudioListener(const AudioListener& other) : Component(other) {}
    ~AudioListener() override;

    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<AudioListener>&) {}

private:
    friend class AudioSystem;
    AudioSystem* m_system = nullptr;
};

}  // namespace eng
