/*
 * Holds the GLSL for solids, depth-only passes, sky, particles and post-processing, as vertex and
 * fragment pairs linked by matching varying names. Each string starts directly with its version
 * line, because GLSL accepts nothing but blanks and comments before it. The lit, sky and particle
 * programs either finish the colour themselves or, with uLinearOut at 1, leave it linear for the
 * post program. All four then use the same filmic curve and 0.6 exposure factor, so a change to
 * either has to be made in each copy or the two routes will look different.
 */
#include "platform/render/Shaders.h"

namespace eng::shaders {

// Instance layout shared by the lit and depth programs: model matrix columns at 2..5, colour at 6,
// params at 7 (x emission, y smoothness, z pattern scale, w receives shadows). Per vertex: position at 0,
// normal at 1 and the distances to the face's edge lines at 8 (see MeshVertex).

const char* const kLitVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iM0;
layout(location = 3) in vec4 iM1;
layout(location = 4) in vec4 iM2;
layout(location = 5) in vec4 iM3;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iParams;
layout(location = 8) in vec4 aEdge;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec3 uSunDir;
uniform highp int uMaterial;  // the pattern: 1 stone/concrete, 2 brick, 3 wood, 4 metal, 5 grass, 6 sand
out vec3 vWorldPos;
out vec4 vEdge;
out vec3 vNormal;
out vec3 vObjPos;
out vec3 vObjNormal;
out vec4 vColor;
out vec4 vParams;
out vec4 vShadowPos;
void main() {
    mat4 M = mat4(iM0, iM1, iM2, iM3);
    vec4 wp = M * vec4(aPos, 1.0);
    vec3 s2 = vec3(dot(iM0.xyz, iM0.xyz), dot(iM1.xyz, iM1.xyz), dot(iM2.xyz, iM2.xyz));
    // Inverse-transpose of rotation*scale without an inverse: divide by the squared scales.
    vNormal = mat3(M) * (aNormal / max(s2, vec3(1e-10)));
    vObjPos = aPos * sqrt(s2);
    vObjNormal = aNormal;
    // Edge distances are in the mesh's units: scale them by the object's mean scale.
    vec3 sc = sqrt(s2);
    vEdge = aEdge * pow(max(sc.x * sc.y * sc.z, 1e-12), 1.0 / 3.0);
    vWorldPos = wp.xyz;
    vColor = iColor;
    if (uMaterial >= 1 && uMaterial <= 4) {
        // Building materials vary from block to block (stone and brick most, metal least): each object
        // its own slight shade, from where it stands.
        float tone = fract(sin(dot(floor(iM3.xyz * 7.31), vec3(12.9898, 78.233, 37.719))) * 43758.5453);
        float spread = uMaterial == 1 ? 0.22 : (uMaterial == 2 ? 0.26 : (uMaterial == 3 ? 0.18 : 0.08));
        vColor.rgb *= 1.0 + spread * (tone - 0.5);
        if (uMaterial == 2) vColor.r *= 1.0 + 0.12 * (fract(tone * 13.7) - 0.5);
    }
    vParams = iParams;
    // Look the shadow up off the surface, further on faces the sun grazes (window reveals, the sides of
    // blocks), so they do not shadow themselves in stripes.
    vec3 wn = normalize(vNormal);
    float graze = 1.0 - abs(dot(wn, uSunDir));
    vShadowPos = uLightViewProj * vec4(wp.xyz + wn * (0.03 + 0.06 * graze), 1.0);
    gl_Position = uViewProj * wp;
}
)";

// Shadow scales just the sun's diffuse and specular terms; ambient and point lights ignore it.
// shadowAt treats positions outside the map as lit and averages five taps, the centre counting
// double: four lit corners around a shadowed centre give 4/6, about 0.67. Its bias grows from
// 0.0008 facing the sun to 0.0028 at grazing angles, against self-shadowing. The pattern is
// projected along three object-space axes, weighted by the normal's fourth power, so it needs no
// texture coordinates. Point lights fall to zero at their range: at half of it the factor is (1 -
// 0.25) squared, or 0.5625. Lights past the eighth are ignored.
const char* const kLitFragment = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorldPos;
in vec3 vNormal;
in vec3 vObjPos;
in vec3 vObjNormal;
in vec4 vColor;
in vec4 vParams;
in vec4 vShadowPos;
in vec4 vEdge;
uniform sampler2D uPattern;
uniform int uHasPattern;
uniform highp int uMaterial;
uniform int uEdges;        // 1 darkens the solid's edges
uniform vec3 uSunDir;      // towards the sun
uniform vec3 uSunColor;
uniform vec3 uSkyColor;
uniform vec3 uHorizonColor;
uniform vec3 uGroundColor;
uniform float uAmbient;
uniform float uFogDensity;
uniform vec3 uCameraPos;
uniform sampler2DShadow uShadowMap;
uniform int uShadows;
uniform float uShadowTexel;
uniform int uPointCount;
uniform vec4 uPointPos[8];    // xyz position, w range
uniform vec4 uPointColor[8];  // rgb colour × intensity
uniform int uLinearOut;
uniform int uTransparent;
out vec4 fragColor;

vec4 tri(vec3 p, vec3 n) {
    vec3 w = pow(abs(n), vec3(4.0));
    w /= (w.x + w.y + w.z + 1e-5);
    return texture(uPattern, p.zy) * w.x + texture(uPattern, p.xz) * w.y + texture(uPattern, p.xy) * w.z;
}

float shadowAt(vec4 sp, float ndl) {
    if (uShadows == 0) return 1.0;
    vec3 c = sp.xyz / sp.w * 0.5 + 0.5;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0 || c.z > 1.0) return 1.0;
    float bias = 0.0008 + 0.002 * (1.0 - ndl);
    float z = c.z - bias;
    float s = 0.0;
    s += texture(uShadowMap, vec3(c.xy + vec2(-0.7, -0.7) * uShadowTexel, z));
    s += texture(uShadowMap, vec3(c.xy + vec2( 0.7, -0.7) * uShadowTexel, z));
    s += texture(uShadowMap, vec3(c.xy + vec2(-0.7,  0.7) * uShadowTexel, z));
    s += texture(uShadowMap, vec3(c.xy + vec2( 0.7,  0.7) * uShadowTexel, z));
    s += texture(uShadowMap, vec3(c.xy, z)) * 2.0;
    return s / 6.0;
}

vec3 aces(vec3 x) {
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

// Straight to the screen: filmic curve and gamma here; with post-processing the linear value goes on.
vec3 finish(vec3 c) {
    if (uLinearOut == 1) return c;
    return pow(aces(c * 0.6), vec3(1.0 / 2.2));
}

void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = normalize(uCameraPos - vWorldPos);
    float patternScale = vParams.z;
    vec3 albedo = vColor.rgb;
    float specMask = 1.0;
    if (uHasPattern == 1) {
        vec4 t = tri(vObjPos * patternScale, vObjNormal);
        // Large-scale variation so repeats of the tile do not show.
        float macro = tri(vObjPos * patternScale * 0.113 + 0.37, vObjNormal).r;
        float detail = (0.35 + 1.3 * t.r) * mix(1.0, 0.7 + 0.6 * macro, 0.5);
        albedo = mix(albedo * detail, vec3(0.46, 0.44, 0.41) * (0.8 + 0.4 * t.r), t.g);
        specMask = t.b;
    }
    // Solid edges: a dark chamfer line where faces meet, kept at least a pixel wide and faded out
    // where it would be thinner than that.
    float edgeShade = 1.0;
    float edgeNear = 0.0;
    if (uEdges == 1) {
        float e = min(min(vEdge.x, vEdge.y), min(vEdge.z, vEdge.w));
        float fw = max(fwidth(e), 1e-5);
        const float bevel = 0.03;
        edgeNear = 1.0 - smoothstep(0.0, bevel + fw, e);
        float fade = clamp(bevel * 1.5 / fw, 0.35, 1.0);
        edgeShade = 1.0 - 0.5 * edgeNear * edgeNear * fade;
        albedo *= edgeShade;
    }
    float ndl = max(dot(n, uSunDir), 0.0);
    float shadow = vParams.w > 0.5 ? shadowAt(vShadowPos, ndl) : 1.0;
    // Hemisphere ambient: sky above, ground bounce below. The bounce carries the sunlit ground and the
    // horizon, so faces looking down (the tops of window openings, the undersides of floors) are not
    // left a flat dark brown.
    vec3 bounce = uGroundColor * (0.75 + 0.35 * uSunColor * max(uSunDir.y, 0.0)) + uHorizonColor * 0.2;
    vec3 amb = mix(bounce, mix(uHorizonColor, uSkyColor, 0.5), n.y * 0.5 + 0.5) * uAmbient;
    vec3 light = uSunColor * ndl * shadow + amb;
    float smoothness = clamp(vParams.y, 0.0, 1.0);
    vec3 h = normalize(uSunDir + v);
    float spec = pow(max(dot(n, h), 0.0), mix(8.0, 160.0, smoothness)) * smoothness * specMask * shadow * ndl;
    vec3 specular = uSunColor * spec * edgeShade;
    for (int i = 0; i < 8; ++i) {
        if (i >= uPointCount) break;
        vec3 d = uPointPos[i].xyz - vWorldPos;
        float dist = length(d);
        float r = uPointPos[i].w;
        float f = clamp(1.0 - (dist * dist) / (r * r), 0.0, 1.0);
        f *= f;
        vec3 l = d / max(dist, 1e-4);
        light += uPointColor[i].rgb * f * max(dot(n, l), 0.0);
    }
    vec3 color = albedo * light + specular + albedo * vParams.x * 3.0;
    if (uMaterial == 4) {
        // Metal mirrors the sky a little, tinted by its own colour.
        vec3 r = reflect(-v, n);
        vec3 env = mix(uGroundColor, mix(uHorizonColor, uSkyColor, clamp(r.y, 0.0, 1.0)), smoothstep(-0.2, 0.1, r.y));
        float fres = 0.25 + 0.75 * pow(1.0 - max(dot(n, v), 0.0), 3.0);
        color += env * mix(vec3(1.0), vColor.rgb * 2.0, 0.5) * fres * smoothness * specMask * 0.5 * uAmbient * edgeShade;
    }
    float alpha = 1.0;
    if (uTransparent == 1) {
        float fres = pow(1.0 - max(dot(n, v), 0.0), 4.0);
        // Glass thickens to a deeper tint at its edges.
        alpha = clamp(vColor.a + fres * 0.5 + spec * 0.5 + edgeNear * 0.4, 0.0, 1.0);
        color += mix(uHorizonColor, uSkyColor, max(reflect(-v, n).y, 0.0)) * fres * 0.6;
    }
    // Exponential-squared fog towards the horizon colour, warmer towards the sun.
    float dist = length(vWorldPos - uCameraPos);
    float fog = 1.0 - exp(-pow(dist * uFogDensity, 2.0));
    vec3 fogColor = uHorizonColor + uSunColor * 0.15 * pow(max(dot(-v, uSunDir), 0.0), 8.0);
    color = mix(color, fogColor, fog);
    fragColor = vec4(finish(color), alpha);
}
)";

// Builds the world position from the same attribute locations as the lit program, so one vertex
// layout serves both, and skips normals, colour and params. The matrix in uViewProj decides whose
// view the depth belongs to. When the result serves as the shadow map, it must equal the lit
// program's uLightViewProj, or the shadows will be looked up in the wrong place.
const char* const kDepthVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 iM0;
layout(location = 3) in vec4 iM1;
layout(location = 4) in vec4 iM2;
layout(location = 5) in vec4 iM3;
uniform mat4 uViewProj;
void main() {
    gl_Position = uViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0));
}
)";

// Depth is written by the fixed pipeline from gl_Position, so there is nothing to compute. The
// empty stage still has to exist, because an OpenGL ES program does not link without a fragment
// shader.
const char* const kDepthFragment = R"(#version 300 es
precision mediump float;
void main() {}
)";

// Covers the screen with one triangle made from gl_VertexID, so drawing three vertices needs no
// vertex buffer. IDs 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3); the parts beyond 1 are clipped,
// and there is no diagonal seam as with two triangles. With z equal to w the depth is exactly 1,
// the far plane: the depth test must accept equal values to show the sky over a buffer cleared to
// 1, and nearer geometry hides it.
const char* const kSkyVertex = R"(#version 300 es
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Turns each pixel into a view ray by unprojecting its far-plane point and subtracting the camera
// position. Above the horizon the 0.55 power makes the sky colour take over quickly: at a height
// of 0.25 the blend is already about 0.47. Below it, the ground tint is complete once the ray's y
// reaches -0.25. Three powers of the sun angle add up to a small bright disc and two wider glows.
// The horizon colour is also the base of the fog in the lit and particle programs, so distant
// objects melt into this background.
const char* const kSkyFragment = R"(#version 300 es
precision highp float;
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyColor;
uniform vec3 uHorizonColor;
uniform vec3 uGroundColor;
uniform int uLinearOut;
out vec4 fragColor;
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCameraPos);
    float up = dir.y;
    vec3 c;
    if (up >= 0.0) {
        c = mix(uHorizonColor, uSkyColor, pow(up, 0.55));
    } else {
        c = mix(uHorizonColor, uGroundColor * 0.6 + uHorizonColor * 0.2, smoothstep(0.0, 0.25, -up));
    }
    float s = max(dot(dir, uSunDir), 0.0);
    c += uSunColor * (pow(s, 900.0) * 6.0 + pow(s, 24.0) * 0.12 + pow(s, 4.0) * 0.05);
    if (uLinearOut == 0) {
        c *= 0.6;
        c = pow(clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0), vec3(1.0 / 2.2));
    }
    fragColor = vec4(c, 1.0);
}
)";

// Turns each particle into a quad facing the camera. The corner is rotated first and then laid
// along the camera's right and up vectors, so the spin stays in the screen plane. Corners are
// expected at plus or minus 0.5, which makes iPosSize.w the full width: size 2 puts corner (0.5,
// 0.5) one unit right and one up when unrotated. The texture coordinate comes from the unrotated
// corner, so the image turns with the quad.
const char* const kParticleVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 2) in vec4 iPosSize;
layout(location = 3) in vec4 iColor;
layout(location = 4) in float iRotation;
uniform mat4 uViewProj;
uniform vec3 uCamRight;
uniform vec3 uCamUp;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorldPos;
out float vSize;
void main() {
    float c = cos(iRotation), s = sin(iRotation);
    vSize = iPosSize.w;
    vec2 r = vec2(c * aCorner.x - s * aCorner.y, s * aCorner.x + c * aCorner.y);
    vec3 wp = iPosSize.xyz + (uCamRight * r.x + uCamUp * r.y) * iPosSize.w;
    vUv = aCorner + 0.5;
    vColor = iColor;
    vWorldPos = wp;
    gl_Position = uViewProj * vec4(wp, 1.0);
}
)";

// The two modes need different blend functions. Additive output is already multiplied by its
// opacity and has alpha 0, so a source-alpha factor would erase it; the other mode outputs plain
// colour with alpha for ordinary blending. Fog also differs: additive particles fade to black,
// since adding the horizon colour would brighten what lies behind them. The near fade depends on
// size: a particle of size 1 is invisible up to 0.15 from the eye and reaches full strength at
// 1.65.
const char* const kParticleFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
in vec3 vWorldPos;
in float vSize;
uniform sampler2D uPuff;
uniform int uAdditive;
uniform int uLinearOut;
uniform vec3 uCameraPos;
uniform vec3 uHorizonColor;
uniform float uFogDensity;
out vec4 fragColor;
void main() {
    float dist = length(vWorldPos - uCameraPos);
    // A puff at the eye would fill the screen: fade those nearer than their own size.
    float a = texture(uPuff, vUv).r * vColor.a * smoothstep(0.15, 0.15 + vSize * 1.5, dist);
    float fog = 1.0 - exp(-pow(dist * uFogDensity, 2.0));
    vec3 c = vColor.rgb;
    if (uAdditive == 1) {
        c *= (1.0 - fog);
    } else {
        c = mix(c, uHorizonColor, fog);
    }
    if (uLinearOut == 0) {
        // Straight to the screen: sums of glowing particles stay in display space, so they add without
        // a gamma lift (which would turn every overlap white).
        c *= 0.6;
        c = clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
        if (uAdditive == 0) c = pow(c, vec3(1.0 / 2.2));
    }
    fragColor = uAdditive == 1 ? vec4(c * a, 0.0) : vec4(c, a);
}
)";

// Uses the same single-triangle construction as the sky, with texture coordinates added. They run
// from 0 to 2 over the whole triangle, which leaves exactly 0 to 1 across the visible screen, so
// each pixel reads its own place in the scene and depth textures.
const char* const kPostVertex = R"(#version 300 es
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Occlusion darkens the linear scene colour first; then come exposure and filmic curve,
// saturation, vignette and gamma. linearDepth assumes a perspective projection and must get its
// near and far planes: stored 0 gives uNear, stored 1 gives uFar. Pixels beyond 95% of uFar, the
// sky among them, skip occlusion. With the centre at 10 m and neighbours at 9.8 and 10, the fold
// is about 0.1 m, or 0.64 of full strength for that pair. The four pairs are averaged, and
// darkening stops at 55% when uAO is 1. The vignette is at half strength mid-edge and full in the
// corners.
const char* const kPostFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
uniform sampler2D uScene;
uniform highp sampler2D uDepth;
uniform vec2 uTexel;
uniform float uNear;
uniform float uFar;
uniform float uExposure;
uniform float uAO;
uniform float uProjScale;  // pixels per metre at one metre's depth
uniform float uVignette;
uniform float uSaturation;
out vec4 fragColor;

float linearDepth(vec2 uv) {
    float d = texture(uDepth, uv).r * 2.0 - 1.0;
    return 2.0 * uNear * uFar / (uFar + uNear - d * (uFar - uNear));
}

vec3 aces(vec3 x) {
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

void main() {
    vec3 c = texture(uScene, vUv).rgb;
    if (uAO > 0.0) {
        // Crease and contact shading from the depth buffer. Inverse depth is affine across any plane on
        // screen, so a pair of opposite neighbours whose mean inverse depth exceeds the centre's marks a
        // concave fold (a block on the ground, a step, a heap) while flat and sloping faces stay clean.
        float d0 = linearDepth(vUv);
        if (d0 < uFar * 0.95) {
            const float worldRadius = 0.45;
            float radius = clamp(worldRadius * uProjScale / d0, 3.0, 40.0);
            float occ = 0.0;
            // Four directions, alternately at the full and half radius: fixed, so the shading holds still.
            for (int i = 0; i < 4; ++i) {
                float a = float(i) * 0.7853982 + 0.2;
                float rr = radius * ((i & 1) == 0 ? 1.0 : 0.5);
                vec2 o = vec2(cos(a), sin(a)) * rr * uTexel;
                float da = linearDepth(vUv + o), db = linearDepth(vUv - o);
                float fold = d0 - 2.0 / (1.0 / da + 1.0 / db);  // metres the pair stands in front of the plane
                // Count folds up to the sampling radius; much nearer neighbours are other objects, not contact.
                float range = 1.0 - smoothstep(worldRadius, worldRadius * 3.0, max(d0 - min(da, db), 0.0));
                occ += clamp(fold / (worldRadius * 0.35), 0.0, 1.0) * range;
            }
            c *= 1.0 - uAO * 0.55 * clamp(occ * 0.25, 0.0, 1.0);
        }
    }
    c = aces(c * uExposure * 0.6);
    float l = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = max(mix(vec3(l), c, uSaturation), 0.0);
    vec2 q = vUv - 0.5;
    c *= 1.0 - uVignette * smoothstep(0.25, 0.75, dot(q, q) * 2.0);
    fragColor = vec4(pow(clamp(c, 0.0, 1.0), vec3(1.0 / 2.2)), 1.0);
}
)";

}  // namespace eng::shaders
