#pragma once

// The version of the game and the commit it was built from, written by the build.
namespace build_info {

/// The project's version, "0.1".
extern const char* const kVersion;
/// The commit the binary was built from (12 hex digits, "-dirty" with uncommitted changes), or
/// "unknown" when the sources are not a git checkout.
extern const char* const kCommit;

}  // namespace build_info
