/*
 * The mesh, sky and UI texts have no #version line, so it must be put ahead of them, before any
 * build define; trail and particle texts start with theirs.
 */
#pragma once
// GLSL ES 3.00 sources of the renderer's programs.

namespace sr::gles::shaders {

extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kTrailVertex;
extern const char* const kTrailFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;

}  // namespace sr::gles::shaders
