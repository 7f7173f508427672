#pragma once

class GameApp;

/// The standard demolition, headless: the first map of the pack, a large charge at the base of its
/// structure, 10 s of game time at game speed 0.3 with a fixed seed. Prints physics time per step
/// (median, 95th percentile), logic time per frame, the peak of live bodies and the broken blocks; the
/// last line starts with "bench:". Returns the process exit code.
int RunDemolitionBench(GameApp& app);
