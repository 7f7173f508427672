/*
 * Declares the shader strings defined in Shaders.cpp; without `extern`, const pointers at
 * namespace scope would have internal linkage and each includer would need its own.
 */
#pragma once

namespace eng::shaders {

/// GLSL ES 3.00 sources of the renderer's programs.
extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kPostVertex;
extern const char* const kPostFragment;

}  // namespace eng::shaders
