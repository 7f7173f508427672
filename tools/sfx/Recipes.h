#pragma once

#include "sfx/Signal.h"

namespace sfx {

// The game's sounds, each built from layered noise, damped partials, envelopes, filter sweeps and a
// room. Every recipe is deterministic: it seeds its own generator.

/// A blast: crack, low thump, filtered noise body, debris crackle, rumble tail, ground echoes.
/// `size` 0 small, 1 medium, 2 large (longer, deeper, darker).
Signal Explosion(int size);
/// A block of stone or concrete hitting something: click, grit, short resonances, low thud.
Signal StoneImpact(int variant);
/// A wooden knock: hollow bar-like partials over a soft thud, sometimes a splinter.
Signal WoodImpact(int variant);
/// A pane breaking: bright strike, ringing, a shower of tinkling shards.
Signal GlassImpact(int variant);
/// A gunshot outdoors: crack, boom, rolling tail and echoes.
Signal Shot();
/// A rocket motor's hiss and roar, looping seamlessly.
Signal RocketHiss();
/// The ground rumbling under an earthquake: a deep surging roar, grinding and settling thuds, looping
/// seamlessly.
Signal QuakeRumble();
/// A short soft tick for interface buttons.
Signal UiClick();
/// A calm ambient loop with pads, bass, plucked arpeggios, a bell melody and light drums; stereo,
/// looping seamlessly.
Signal MusicLoop();

}  // namespace sfx
