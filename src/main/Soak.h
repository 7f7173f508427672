#pragma once

class GameApp;

/// Plays the game headless by itself for `minutes` of real time with a seeded random mix of actions,
/// samples memory and the world at intervals and prints one summary line ("soak: ..."). Returns 0, or
/// 1 when memory grew more than 5 % after the first sample, a body left the world, a position was not
/// finite or an error was logged.
int RunSoak(GameApp& app, double minutes);
