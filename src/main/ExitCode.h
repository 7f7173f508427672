#pragma once

// The game's exit codes, one per way a run can end. The README's table lists them; scripts and
// tests rely on the numbers, so they never change meaning.
enum class ExitCode : int {
    Ok = 0,          ///< the run did what was asked
    Failure = 1,     ///< an unexpected error (logged)
    Usage = 2,       ///< the command line is wrong or asks for something that cannot be done together
    Content = 3,     ///< the game's content was not found or does not load
    Scene = 4,       ///< the scene asked for does not exist or does not load
    Screenshot = 5,  ///< the screenshot could not be written
    Bench = 6,       ///< the benchmark could not run
    DataDir = 7,     ///< the data directory given with --data-dir cannot be used
    Soak = 8,        ///< the soak found a fault: memory growth, a body out of the world, a non-finite position, a logged error
};

constexpr int ToInt(ExitCode c) { return static_cast<int>(c); }
