#include "platform/gles/shaders.h"

namespace sr::gles::shaders {

// Lit meshes, one instance per model matrix.
// The mesh shaders come in two builds from one source: with VERTEX_LIGHT (the scene has no point
// lights) the directional light is worked out per vertex, which on flat faces is exactly the
// per-pixel result at a fraction of the cost; without it everything is per pixel. With NO_TEXTURE
// (a material with no texture) the colour is the material's own: the white texture's sample would
// multiply by exactly one, and the software driver pays for it on every pixel.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_model0;
layout(location = 4) in vec4 a_model1;
layout(location = 5) in vec4 a_model2;
layout(location = 6) in vec4 a_model3;
uniform mat4 u_viewProj;
uniform vec4 u_uvTransform;  // tiling in xy, offset in zw
out vec3 v_worldPos;
out vec3 v_normal;
#ifndef NO_TEXTURE
out vec2 v_uv;
#endif
#ifdef VERTEX_LIGHT
uniform vec4 u_shadeColor;
uniform vec3 u_ambient;
uniform int u_dirCount;
uniform vec3 u_dirDirection[2];
uniform vec3 u_dirColor[2];
out vec4 v_light;  // rgb: light, a: the strongest direct ramp
#endif
void main() {
    mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
    vec4 world = model * vec4(a_position, 1.0);
    // The cofactor matrix is the inverse transpose up to a scale, which the normalising drops:
    // normals stay right on stretched tiles and walls for three cross products.
    mat3 m = mat3(model);
    mat3 cof = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    v_normal = cof * a_normal * sign(dot(m[0], cof[0]));
    v_worldPos = world.xyz;
#ifndef NO_TEXTURE
    v_uv = a_uv * u_uvTransform.xy + u_uvTransform.zw;
#endif
#ifdef VERTEX_LIGHT
    vec3 n = normalize(v_normal);
    vec3 shade = u_shadeColor.rgb * u_shadeColor.a;
    vec3 light = u_ambient;
    float direct = 0.0;
    for (int i = 0; i < 2; ++i) {
        if (i >= u_dirCount) break;
        float ndl = dot(n, -u_dirDirection[i]);
        float band = smoothstep(-0.1, 0.3, ndl);
        float ramp = mix(band, clamp(ndl, 0.0, 1.0), 0.4);
        light += u_dirColor[i] * mix(shade, vec3(1.0), ramp);
        direct = max(direct, ramp);
    }
    v_light = vec4(light, direct);
#endif
    gl_Position = u_viewProj * world;
}
)";

// A soft toon look: a smooth band between the lit and the shaded side, the shade colour tinting
// the dark side, a faint rim so silhouettes read against the sky, and distance fog.
const char* const kMeshFragment = R"(
precision highp float;
precision highp int;
in vec3 v_worldPos;
in vec3 v_normal;
#ifndef NO_TEXTURE
in vec2 v_uv;
uniform sampler2D u_texture;
#endif
uniform vec4 u_color;
uniform vec4 u_shadeColor;
uniform vec3 u_emission;
uniform int u_unlit;
uniform vec3 u_ambient;
uniform int u_dirCount;
uniform vec3 u_dirDirection[2];
uniform vec3 u_dirColor[2];
uniform int u_pointCount;
uniform vec4 u_pointPosRange[4];
uniform vec3 u_pointColor[4];
uniform vec3 u_cameraPos;
uniform vec4 u_fogColor;
uniform vec3 u_fog;  // start, end, on
#ifdef VERTEX_LIGHT
in vec4 v_light;
#endif
out vec4 o_color;
void main() {
#ifdef NO_TEXTURE
    vec4 base = u_color;
#else
    vec4 base = u_color * texture(u_texture, v_uv);
#endif
    vec3 color;
    if (u_unlit != 0) {
        color = base.rgb + u_emission;
    } else {
        vec3 n = normalize(v_normal);
        vec3 toEye = normalize(u_cameraPos - v_worldPos);
#ifdef VERTEX_LIGHT
        vec3 light = v_light.rgb;
        float direct = v_light.a;
#else
        vec3 shade = u_shadeColor.rgb * u_shadeColor.a;
        vec3 light = u_ambient;
        float direct = 0.0;
        for (int i = 0; i < 2; ++i) {
            if (i >= u_dirCount) break;
            float ndl = dot(n, -u_dirDirection[i]);
            float band = smoothstep(-0.1, 0.3, ndl);
            float ramp = mix(band, clamp(ndl, 0.0, 1.0), 0.4);
            light += u_dirColor[i] * mix(shade, vec3(1.0), ramp);
            direct = max(direct, ramp);
        }
        for (int i = 0; i < 4; ++i) {
            if (i >= u_pointCount) break;
            vec3 d = u_pointPosRange[i].xyz - v_worldPos;
            float dist = length(d);
            float fall = clamp(1.0 - dist / max(u_pointPosRange[i].w, 0.001), 0.0, 1.0);
            float ndl = dot(n, d / max(dist, 0.0001)) * 0.5 + 0.5;
            light += u_pointColor[i] * (fall * fall * ndl);
        }
#endif
        float rim = pow(1.0 - clamp(dot(n, toEye), 0.0, 1.0), 4.0) * (0.1 + 0.2 * direct);
        color = base.rgb * light + vec3(rim) + u_emission;
    }
    if (u_fog.z > 0.5) {
        float f = clamp((length(u_cameraPos - v_worldPos) - u_fog.x) / max(u_fog.y - u_fog.x, 0.001), 0.0, 1.0);
        color = mix(color, u_fogColor.rgb, f * f);
    }
    o_color = vec4(clamp(color, 0.0, 1.0), base.a);
}
)";

// The sky at the far plane, behind everything. Its gradient follows the view ray's height, so the
// horizon stays where the camera sees it. The gradient is worked out at the corners of a grid of
// u_grid cells (columns, rows) over the screen and interpolated between them, which leaves the
// pixels nothing to work out (a per-pixel step, even one sample of a ramp texture, measured dearer
// on the software driver than the grid's edges). With SKY_TEXTURE the sky is a picture on one
// screen-covering triangle instead.
const char* const kSkyVertex = R"(
uniform mat4 u_inverseViewProj;
uniform vec3 u_cameraPos;
#ifdef SKY_TEXTURE
out vec2 v_ndc;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    v_ndc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
#else
uniform vec4 u_top;
uniform vec4 u_horizon;
uniform vec4 u_bottom;
uniform ivec2 u_grid;
out vec3 v_color;
void main() {
    // Six vertices a cell: (0,0) (1,0) (1,1) and (0,0) (1,1) (0,1).
    int cell = gl_VertexID / 6, corner = gl_VertexID - cell * 6;
    ivec2 at = ivec2(cell % u_grid.x, cell / u_grid.x);
    at += ivec2(corner == 1 || corner == 2 || corner == 4 ? 1 : 0, corner == 2 || corner == 4 || corner == 5 ? 1 : 0);
    vec2 p = vec2(at) / vec2(u_grid) * 2.0 - 1.0;
    vec4 far = u_inverseViewProj * vec4(p, 1.0, 1.0);
    vec3 ray = far.xyz / far.w - u_cameraPos;
    float h = ray.y * inversesqrt(dot(ray, ray));
    v_color = h >= 0.0 ? mix(u_horizon.rgb, u_top.rgb, pow(smoothstep(0.0, 0.9, h), 0.7))
                       : mix(u_horizon.rgb, u_bottom.rgb, smoothstep(0.0, 0.35, -h));
    gl_Position = vec4(p, 1.0, 1.0);
}
#endif
)";

const char* const kSkyFragment = R"(
precision highp float;
out vec4 o_color;
#ifdef SKY_TEXTURE
in vec2 v_ndc;
uniform sampler2D u_texture;
void main() { o_color = vec4(texture(u_texture, v_ndc * 0.5 + 0.5).rgb, 1.0); }
#else
in vec3 v_color;
void main() { o_color = vec4(v_color, 1.0); }
#endif
)";

const char* const kTrailVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
uniform mat4 u_viewProj;
out vec4 v_color;
void main() {
    v_color = a_color;
    gl_Position = u_viewProj * vec4(a_position, 1.0);
}
)";

const char* const kTrailFragment = R"(#version 300 es
precision mediump float;
in vec4 v_color;
out vec4 o_color;
void main() { o_color = v_color; }
)";

// Camera-facing quads: the corner is spread along the camera's right and up axes.
const char* const kParticleVertex = R"(#version 300 es
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 a_positionSize;
layout(location = 2) in vec4 a_color;
uniform mat4 u_viewProj;
uniform vec3 u_right;
uniform vec3 u_up;
out vec2 v_corner;
out vec4 v_color;
void main() {
    v_corner = a_corner;
    v_color = a_color;
    vec3 p = a_positionSize.xyz + (u_right * a_corner.x + u_up * a_corner.y) * a_positionSize.w;
    gl_Position = u_viewProj * vec4(p, 1.0);
}
)";

const char* const kParticleFragment = R"(#version 300 es
precision mediump float;
in vec2 v_corner;
in vec4 v_color;
out vec4 o_color;
void main() {
    // A soft round dot rather than a square.
    float r = length(v_corner) * 2.0;
    float a = v_color.a * (1.0 - smoothstep(0.55, 1.0, r));
    if (a <= 0.004) discard;
    o_color = vec4(v_color.rgb, a);
}
)";

// UI in pixels. a_rect holds the corner's offset from the element's centre and the element's
// half size, for the rounded-corner distance; a_params: corner radius, mode (0 image, 1 text,
// 2 soft shadow, 3 plain colour), radial fill amount (above 1: no radial fill), shadow softness.
// Two builds from one source: with UI_TEXTURED for images and text, without it for shadows and
// plain colour, which sample nothing. The software driver runs both sides of a branch, so a
// sample left in the other side would still be paid for on every panel's pixels.
const char* const kUiVertex = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_rect;
layout(location = 4) in vec4 a_params;
uniform vec2 u_screen;
out vec2 v_uv;
out vec2 v_offset;  // from the element's centre
// The same at every corner of a quad, so worked out here and not interpolated.
flat out vec4 v_color;
flat out vec4 v_box;   // half size less the corner radius, the radius, 1 / the edge's ramp width
flat out vec4 v_fill;  // the radial fill's edge (x, y), whether it passes half way; text or shadow
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_offset = a_rect.xy;
    float r = min(a_params.x, min(a_rect.z, a_rect.w));
    bool text = a_params.y > 0.5 && a_params.y < 1.5, shadow = a_params.y > 1.5 && a_params.y < 2.5;
    // A hard edge ramps over one pixel, a shadow's over twice its softness.
    v_box = vec4(a_rect.zw - r, r, shadow ? 0.5 / max(a_params.w, 0.0001) : 1.0);
    // No radial fill is a full turn.
    float turn = min(a_params.z, 1.0) * 6.2831853;
    v_fill = vec4(sin(turn), cos(turn), turn > 3.1415927 ? 1.0 : 0.0, text || shadow ? 1.0 : 0.0);
    gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kUiFragment = R"(
precision highp float;
in vec2 v_uv;
in vec2 v_offset;
flat in vec4 v_color;
flat in vec4 v_box;
flat in vec4 v_fill;
#ifdef UI_TEXTURED
uniform sampler2D u_texture;
#endif
out vec4 o_color;
void main() {
    // Signed distance to the rounded rect's edge, negative inside, and the cover it gives.
    vec2 q = abs(v_offset) - v_box.xy;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - v_box.z;
    float edge = clamp(0.5 - d * v_box.w, 0.0, 1.0);
    vec4 c = v_color;
#ifdef UI_TEXTURED
    vec4 t = texture(u_texture, v_uv);
    // Text: the atlas holds coverage; an image: its pixels inside the rounded edge.
    c = v_fill.w > 0.5 ? vec4(c.rgb, c.a * t.r) : c * vec4(t.rgb, t.a * edge);
#else
    // A shadow eases in and out over its ramp.
    c.a *= v_fill.w > 0.5 ? edge * edge * (3.0 - 2.0 * edge) : edge;
#endif
    // Radial fill from twelve o'clock, clockwise: kept when on the right half and before the
    // edge (a fill up to half a turn), or on either (more than half).
    bool right = v_offset.x >= 0.0;
    bool before = v_offset.y * v_fill.x - v_offset.x * v_fill.y >= 0.0;
    if (v_fill.z > 0.5 ? !(right || before) : !(right && before)) discard;
    if (c.a <= 0.002) discard;
    o_color = c;
}
)";

}  // namespace sr::gles::shaders
