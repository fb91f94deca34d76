// GLSL sources of the renderer. Colours arrive in sRGB; lighting happens in linear space.
#include "platform/render/Shader.h"

namespace gf::render::shaders {

const char* const kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iM0;
layout(location = 3) in vec4 iM1;
layout(location = 4) in vec4 iM2;
layout(location = 5) in vec4 iM3;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iEmGloss;
layout(location = 8) in vec4 iFlags;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform float uNormalOffset;
out vec3 vWorld;
out vec3 vNormal;
// Where the shadow map is looked up, a little off the surface along its normal, against acne.
// The light's projection is orthographic, so this is affine in the world and interpolates
// exactly: the pixel shader is spared a matrix product and a division.
out vec3 vShadow;
// Per-instance values stay flat: fewer interpolants make triangle setup cheaper.
flat out vec4 vColor;
flat out vec4 vEmGloss;
flat out float vGlass;
flat out vec2 vSpec;  // highlight exponent and scale: per instance, so not per pixel
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  mat3 a = mat3(m);
  // Cofactor matrix: the inverse transpose up to scale, without an inverse per vertex.
  mat3 nm = mat3(cross(a[1], a[2]), cross(a[2], a[0]), cross(a[0], a[1]));
  vec3 n = normalize(nm * aNormal);
  vWorld = w.xyz;
  vNormal = n;
  vShadow = (uLightViewProj * vec4(w.xyz + n * uNormalOffset, 1.0)).xyz * 0.5 + 0.5;
  vColor = iColor;
  vEmGloss = iEmGloss;
  vGlass = iFlags.x;
  float power = exp2(3.0 + iEmGloss.w * 7.0);
  vSpec = vec2(power, iEmGloss.w * (power + 8.0) * 0.04);
  gl_Position = uViewProj * w;
}
)";

// Compiled three ways: SOLID (opaque, shadowed), GLASS (translucent front faces) and INNER
// (translucent back faces, drawn first). A software rasterizer runs both sides of a branch,
// so each pass gets only the code it needs.
const char* const kLitFragment = R"(
// Colours and emission arrive linear (squared on the CPU); the output goes back with sqrt,
// a gamma of 2 that costs far less than pow on a software rasterizer.
in vec3 vWorld;
in vec3 vNormal;
flat in vec4 vColor;
flat in vec4 vEmGloss;
flat in float vGlass;
flat in vec2 vSpec;
uniform vec3 uCamPos;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uHemi;
uniform vec3 uRimColor;
out vec4 oColor;

#ifdef SOLID
in vec3 vShadow;
uniform sampler2DShadow uShadowMap;
uniform int uShadows;
uniform vec2 uShadowRadius;

// Four bilinear (2×2) comparisons on a rotated grid: sixteen texels of soft edge.
const vec2 kTaps[4] = vec2[](vec2(-0.35, -0.93), vec2(0.93, -0.35), vec2(0.35, 0.93), vec2(-0.93, 0.35));

float Shadow(vec3 n, vec3 l) {
  vec3 p = vShadow;
  float z = p.z - (0.0008 + 0.0015 * (1.0 - clamp(dot(n, l), 0.0, 1.0)));
  float s = 0.0;
  for (int i = 0; i < 4; ++i) s += texture(uShadowMap, vec3(p.xy + kTaps[i] * uShadowRadius, z));
  // Outside the map (or beyond its far end) nothing is in shadow.
  bool outside = p.z >= 1.0 || any(lessThan(p.xy, vec2(0.0))) || any(greaterThan(p.xy, vec2(1.0)));
  return outside ? 1.0 : s * 0.25;
}
#endif

// pow(x, n) as (1 - n(1 - x)/8)^8, the limit exp(-n(1 - x)) near the peak: three squarings
// where exp2 and log2 cost dozens of instructions a pixel on a software rasterizer.
float Specular(vec3 N, vec3 V, float ndl) {
  vec3 H = normalize(uToLight + V);
  float t = max(1.0 - vSpec.x * (1.0 - dot(N, H)) * 0.125, 0.0);
  t *= t;
  t *= t;
  t *= t;
  return vSpec.y * t * ndl;
}

void main() {
  vec3 N = normalize(vNormal);
  if (!gl_FrontFacing) N = -N;
  vec3 V = normalize(uCamPos - vWorld);
  float ndl = max(dot(N, uToLight), 0.0);
  vec3 ambient = uAmbient * (1.0 + uHemi * N.y);
  float nv = 1.0 - abs(dot(N, V));
#ifdef SOLID
  float sh = uShadows != 0 ? Shadow(N, uToLight) : 1.0;
  float specular = Specular(N, V, ndl) * sh;
  vec3 c = vColor.rgb * (ambient + uLightColor * (ndl * sh)) + uLightColor * specular + vEmGloss.rgb;
  float rim = nv * nv;
  c += uAmbient * (rim * rim * 0.2);
  oColor = vec4(sqrt(min(c, vec3(1.0))), 1.0);
#else
#ifdef INNER
  float specular = 0.0;
#else
  float specular = Specular(N, V, ndl);
#endif
  vec3 lit = ambient + uLightColor * ndl;
  if (vGlass > 0.5) {
    float fres = nv * nv * nv;
    vec3 body = vColor.rgb * (ambient * 0.9 + uLightColor * (ndl * 0.55)) + vEmGloss.rgb;
    float a = clamp(vColor.a + (1.0 - vColor.a) * fres * 0.7, 0.0, 1.0);
#ifdef INNER
    a *= 0.6;  // the far wall, seen through the near one
#endif
    vec3 c = sqrt(min(body + uRimColor * (fres * 0.8), vec3(1.0)));
    // A bright window behind the viewer, up and to the left, mirrored in the glass: on round
    // shapes it runs as a streak along their length.
    vec3 R = reflect(-V, N);
    float k = dot(normalize(R.xz + vec2(1e-5)), vec2(-0.53, -0.85));
#ifdef INNER
    float streak = 0.0;
#else
    float streak = smoothstep(0.9, 0.975, k) * smoothstep(-0.6, 0.1, R.y) * (0.35 + 0.5 * vEmGloss.w);
#endif
    oColor = min(vec4(c * a + sqrt(min(uLightColor * specular * 1.6, vec3(1.0))) + vec3(streak), a + streak * 0.6), vec4(1.0));
  } else {
    vec3 c = sqrt(min(vColor.rgb * lit + uLightColor * specular + vEmGloss.rgb, vec3(1.0)));
    oColor = vec4(c * vColor.a, vColor.a);
  }
#endif
}
)";

// Location 1 is left out so that position and matrix columns keep the slots they have in
// kLitVertex, and the same vertex layout can feed both. uLightViewProj must hold the same matrix
// in both passes, or the lit pass looks up a different spot from the one drawn here. The brackets
// make it two matrix-by-vector products instead of a costlier matrix-by-matrix one.
const char* const kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 iM0;
layout(location = 3) in vec4 iM1;
layout(location = 4) in vec4 iM2;
layout(location = 5) in vec4 iM3;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0)); }
)";

// Depth is written by the rasterizer itself, so there is nothing to compute and no colour output
// to declare. The stage still exists because Program is built from both a vertex and a fragment
// source.
const char* const kDepthFragment = R"(#version 330 core
void main() {}
)";

// The sky is a strip of quads down the view, one row of corners per colour stop: the
// rasterizer blends the colours, so each pixel costs next to nothing.
const char* const kSkyVertex = R"(#version 330 core
uniform vec4 uStops[8];
uniform int uRows;
out vec3 vColor;
void main() {
  int row = gl_VertexID / 2;
  float y = 1.0 - 2.0 * float(row) / float(uRows - 1);
  vColor = uStops[row].rgb;
  gl_Position = vec4((gl_VertexID % 2) == 0 ? -1.0 : 1.0, y, 1.0, 1.0);  // far plane: only where no solid was drawn
}
)";

// The noise n lies in 0..1, so a channel moves by at most half an 8-bit step either way. A value
// of 100.3 steps then rounds to 101 on about three pixels in ten and to 100 on the others, which
// averages out to 100.3. All three channels get the same offset, so the grain has no colour of its
// own, and it depends on the pixel position alone, so it stands still from frame to frame. No sqrt
// is applied here: the stops must arrive ready for output.
const char* const kSkyFragment = R"(#version 330 core
in vec3 vColor;
out vec4 oColor;
void main() {
  // A little noise keeps the gradient from banding (interleaved gradient noise: no sin).
  float n = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
  oColor = vec4(vColor + (n - 0.5) / 255.0, 1.0);
}
)";

// There is no corner attribute: vertex ids 0 to 3 give (-1,-1), (1,-1), (-1,1) and (1,1), the
// order of a four-vertex triangle strip. The corner is rotated but vUv keeps the unrotated one, so
// the shape turns with its quad. uRight and uUp have to be the camera's unit axes for the quad to
// face the viewer at its true size. iPosSize.w is the full width: with size 2 and no rotation,
// corner 3 lands at the centre plus uRight plus uUp. Adding 0.5 before int() rounds, so a shape
// stored as 2.9999 still reads as 3.
const char* const kParticleVertex = R"(#version 330 core
layout(location = 0) in vec4 iPosSize;
layout(location = 1) in vec4 iColor;
layout(location = 2) in vec4 iParams;  // rotation (radians), shape, additive
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vUv;
out vec4 vColor;
flat out int vShape;
flat out float vAdditive;
void main() {
  vec2 c = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
  float s = sin(iParams.x), k = cos(iParams.x);
  vec2 r = vec2(c.x * k - c.y * s, c.x * s + c.y * k);
  vec3 w = iPosSize.xyz + (uRight * r.x + uUp * r.y) * (iPosSize.w * 0.5);
  vUv = c;
  vColor = iColor;
  vShape = int(iParams.y + 0.5);
  vAdditive = iParams.z;
  gl_Position = uViewProj * vec4(w, 1.0);
}
)";

// Shape 0 is a rounded bar, 1 a soft disc, 2 a glow with a whitened core, 4 a flat diamond, 5 a
// ring, and 3 or an unlisted number a four-rayed sparkle. The shapes fade out towards the quad's
// border to hide its edge: the bar is gone at 0.98 by 0.68, the ring outside 0.62 to 0.94. Colour
// leaves multiplied by alpha. Under a blend of source plus destination times one minus source
// alpha, vAdditive 1 writes alpha 0 and only adds light, while 0 covers normally. Pixels under
// 0.004, about one 8-bit step, are dropped.
const char* const kParticleFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
flat in int vShape;
flat in float vAdditive;
out vec4 oColor;
void main() {
  vec3 rgb = vColor.rgb;
  float a;
  if (vShape == 0) {
    vec2 q = abs(vUv) - vec2(0.8, 0.5);
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - 0.12;
    a = 1.0 - smoothstep(-0.06, 0.06, d);
  } else if (vShape == 1) {
    float r = length(vUv);
    a = 1.0 - smoothstep(0.45, 1.0, r);
  } else if (vShape == 2) {
    float r2 = dot(vUv, vUv);
    a = exp(-r2 * 5.0);
    rgb = mix(rgb, vec3(1.0), exp(-r2 * 30.0) * 0.7);
  } else if (vShape == 4) {
    vec2 q = abs(vUv);
    float d = q.x + q.y * 3.2;
    a = 1.0 - smoothstep(0.82, 0.98, d);
    rgb = mix(rgb, vec3(1.0), (1.0 - smoothstep(0.0, 0.16, q.y)) * 0.55);
  } else if (vShape == 5) {
    float r = length(vUv);
    a = 1.0 - smoothstep(0.0, 0.16, abs(r - 0.78));
  } else {
    vec2 q = abs(vUv);
    float rays = exp(-q.x * 14.0) * exp(-q.y * 2.2) + exp(-q.y * 14.0) * exp(-q.x * 2.2);
    a = clamp(rays + exp(-dot(vUv, vUv) * 8.0) * 0.6, 0.0, 1.0);
    rgb = mix(rgb, vec3(1.0), exp(-dot(vUv, vUv) * 20.0) * 0.6);
  }
  a *= vColor.a;
  if (a < 0.004) discard;
  oColor = vec4(rgb * a, a * (1.0 - vAdditive));
}
)";

// Ribbon corners come in already placed in the world, with colour and additive amount per vertex,
// so trails that look different can share one draw. vEdge is interpolated, which tells each pixel
// how far it is from the centre line. The additive part is interpolated too, so a ribbon needs the
// same value on its vertices to keep one blend.
const char* const kTrailVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aEdge;  // across the ribbon -1..1, additive
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vEdge;
void main() {
  vColor = aColor;
  vEdge = aEdge;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Alpha is full up to 0.3 of the half width and reaches zero at the rim, so the ribbon shows no
// hard side. The white core is strongest on the centre line, at 35 percent, and ends at 0.45. At
// 0.65 across, a vertex alpha of 0.8 becomes 0.4 and no white is left. The output is premultiplied
// with the additive trick of kParticleFragment, so both suit the same blend state.
const char* const kTrailFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vEdge;
out vec4 oColor;
void main() {
  float a = vColor.a * (1.0 - smoothstep(0.3, 1.0, abs(vEdge.x)));
  vec3 rgb = mix(vColor.rgb, vec3(1.0), (1.0 - smoothstep(0.0, 0.45, abs(vEdge.x))) * 0.35);
  oColor = vec4(rgb * a, a * (1.0 - vEdge.y));
}
)";

// UI units count down from the top left, so y is flipped: with uRef (900, 1600), (0, 0) goes to
// the clip corner (-1, 1) and (450, 800) to the middle. vLocal is measured from the quad's centre
// before rotation, so the distance functions work on an upright shape, and it runs past vHalf by
// the quad's margin. Colours interpolate to allow gradients, while the flat values must match on
// all four corners. vKind holds kind, fill mode and fill amount; vParams changes meaning with the
// kind, its x being a corner radius for panels but a distance scale for glyphs.
const char* const kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec2 aHalf;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 aColor;
layout(location = 5) in vec4 aColor2;
layout(location = 6) in vec4 aParams;
layout(location = 7) in vec4 aKind;
uniform vec2 uRef;
out vec2 vLocal;
out vec2 vUv;
out vec4 vColor;
out vec4 vColor2;
flat out vec2 vHalf;
flat out vec4 vParams;
flat out vec4 vKind;
void main() {
  vLocal = aLocal;
  vHalf = aHalf;
  vUv = aUv;
  vColor = aColor;
  vColor2 = aColor2;
  vParams = aParams;
  vKind = aKind;
  gl_Position = vec4(aPos.x / uRef.x * 2.0 - 1.0, 1.0 - aPos.y / uRef.y * 2.0, 0.0, 1.0);
}
)";

// Here y is not flipped, unlike in kUiVertex: atlas pixel (0, 0) goes to clip (-1, -1), which is
// the first texel of the target, so dividing a cell's pixel position by the atlas size later finds
// it again. In a 1024 atlas, pixel 512 lands on clip 0. This holds only while the viewport covers
// the whole atlas. vInfo stays flat because its x is a texel index, which must reach the fragment
// stage unchanged.
const char* const kPictureBakeVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;    // atlas pixels
layout(location = 1) in vec2 aPoint;  // picture units
layout(location = 2) in vec2 aInfo;   // first texel, pixels per picture unit
uniform vec2 uAtlasSize;
out vec2 vPoint;
flat out vec2 vInfo;
void main() {
  vPoint = aPoint;
  vInfo = aInfo;
  gl_Position = vec4(aPos / uAtlasSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// A picture is a run of texels: a layer count, then per layer a head, a colour and its primitives.
// Index 1500 is column 476 of row 1. Primitive must step idx past exactly what it read: three
// texels, plus two points per texel for a polygon, so five points add three. Distances are
// negative inside. Op 0 joins, 1 cuts away, others intersect; d starts far outside, so a layer has
// to begin with a join to show anything. A positive head.y keeps a band that far to either side of
// the outline. Later layers cover earlier ones, premultiplied.
const char* const kPictureBakeFragment = R"(#version 330 core
in vec2 vPoint;
flat in vec2 vInfo;
uniform highp sampler2D uShapes;  // RGBA32F, 1024 texels a row
out vec4 oColor;
const float kTau = 6.2831853;

float Coverage(float d, float px) { return clamp(0.5 - d * px, 0.0, 1.0); }

float RoundBox(vec2 p, vec2 b, float r) {
  vec2 q = abs(p) - b + r;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

vec4 T(int i) { return texelFetch(uShapes, ivec2(i & 1023, i >> 10), 0); }

float Polygon(vec2 p, int first, int n) {
  vec2 v0 = T(first).xy;
  float d = dot(p - v0, p - v0);
  float s = 1.0;
  for (int i = 0, j = n - 1; i < n; j = i, ++i) {
    vec4 ti = T(first + i / 2), tj = T(first + j / 2);
    vec2 vi = (i % 2 == 0) ? ti.xy : ti.zw;
    vec2 vj = (j % 2 == 0) ? tj.xy : tj.zw;
    vec2 e = vj - vi, w = p - vi;
    vec2 b = w - e * clamp(dot(w, e) / dot(e, e), 0.0, 1.0);
    d = min(d, dot(b, b));
    bvec3 c = bvec3(p.y >= vi.y, p.y < vj.y, e.x * w.y > e.y * w.x);
    if (all(c) || all(not(c))) s *= -1.0;
  }
  return s * sqrt(d);
}

float Heart(vec2 p) {
  p.x = abs(p.x);
  if (p.y + p.x > 1.0) return length(p - vec2(0.25, 0.75)) - 0.35355339;
  vec2 a = p - vec2(0.0, 1.0);
  vec2 b = p - 0.5 * max(p.x + p.y, 0.0);
  return sqrt(min(dot(a, a), dot(b, b))) * sign(p.x - p.y);
}

float Star(vec2 p, float r, float n, float m) {
  float an = 3.14159265 / n;
  float en = 3.14159265 / m;
  vec2 acs = vec2(cos(an), sin(an));
  vec2 ecs = vec2(cos(en), sin(en));
  float bn = mod(atan(p.x, p.y), 2.0 * an) - an;
  p = length(p) * vec2(cos(bn), abs(sin(bn)));
  p -= r * acs;
  p += ecs * clamp(-dot(p, ecs), 0.0, r * acs.y / ecs.y);
  return length(p) * sign(p.x);
}

// Evaluates one primitive at `idx`; moves idx past it.
float Primitive(vec2 p, inout int idx, out int op) {
  vec4 a = T(idx), b = T(idx + 1), c = T(idx + 2);
  idx += 3;
  int kind = int(a.x + 0.5);
  op = int(a.y + 0.5);
  vec2 at = a.zw;
  if (kind == 0) return length(p - at) - b.x;
  if (kind == 1) {
    vec2 q = p - at;
    float s = sin(b.w), k = cos(b.w);
    q = vec2(k * q.x + s * q.y, -s * q.x + k * q.y);
    return RoundBox(q, b.xy, min(b.z, min(b.x, b.y)));
  }
  if (kind == 2) {
    vec2 pa = p - at, ba = b.xy - at;
    float h = clamp(dot(pa, ba) / max(dot(ba, ba), 1e-8), 0.0, 1.0);
    return length(pa - ba * h) - b.z;
  }
  if (kind == 3) {
    vec2 q = p - at;
    float t = mod(atan(q.y, q.x) - b.z, kTau);
    if (t <= b.w) return abs(length(q) - b.x) - b.y;
    vec2 e0 = at + b.x * vec2(cos(b.z), sin(b.z));
    vec2 e1 = at + b.x * vec2(cos(b.z + b.w), sin(b.z + b.w));
    return min(length(p - e0), length(p - e1)) - b.y;
  }
  if (kind == 4) {
    int n = int(a.z + 0.5);
    float d = Polygon(p, idx, n) - a.w;
    idx += (n + 1) / 2;
    return d;
  }
  if (kind == 5) {
    float s = max(b.x, 1e-4);
    return Heart((p - at) / s + vec2(0.0, 0.55)) * s;
  }
  if (kind == 6) return Star(p - at, b.x, b.y, b.z) - b.w;
  // Teeth: a box repeated round a circle.
  vec2 q = p - at;
  float an = kTau / max(b.y, 1.0);
  float ang = mod(atan(q.x, q.y) + an * 0.5, an) - an * 0.5;
  q = length(q) * vec2(sin(ang), cos(ang));
  return RoundBox(q - vec2(0.0, b.x), b.zw, min(c.x, min(b.z, b.w)));
}

vec4 Picture(int start, vec2 p, float px) {
  vec4 acc = vec4(0.0);
  int idx = start;
  int layers = int(T(idx).x + 0.5);
  idx += 1;
  for (int l = 0; l < layers; ++l) {
    vec4 head = T(idx);
    vec4 color = T(idx + 1);
    idx += 2;
    int count = int(head.x + 0.5);
    float d = 1e5;
    for (int k = 0; k < count; ++k) {
      int op;
      float pd = Primitive(p, idx, op);
      if (op == 0) d = min(d, pd);
      else if (op == 1) d = max(d, -pd);
      else d = max(d, pd);
    }
    if (head.y > 0.0) d = abs(d) - head.y;
    float cov = Coverage(d, px);
    float a = color.a * cov;
    acc = vec4(color.rgb * a, a) + acc * (1.0 - a);
  }
  return acc;
}

void main() { oColor = Picture(int(vInfo.x + 0.5), vPoint, vInfo.y); }
)";

// Compiled in variants: a software rasterizer runs every branch for every pixel, so quads
// are drawn in runs by what they need. SHAPES draws panels and soft shadows, TEXTURED pictures
// and glyphs, both with FILL for quads under a fill mask (the rare ones).
const char* const kUiFragment = R"(
in vec2 vLocal;
in vec2 vUv;
in vec4 vColor;
in vec4 vColor2;
flat in vec2 vHalf;
flat in vec4 vParams;
flat in vec4 vKind;
uniform sampler2D uAtlas;  // glyph distances (red) and baked pictures (premultiplied)
uniform float uPx;  // framebuffer pixels per UI unit
out vec4 oColor;

const float kTau = 6.2831853;

float Coverage(float d, float px) { return clamp(0.5 - d * px, 0.0, 1.0); }

float RoundBox(vec2 p, vec2 b, float r) {
  vec2 q = abs(p) - b + r;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

float FillMask() {
#ifndef FILL
  return 1.0;
#endif
  int mode = int(vKind.y + 0.5);
  float amount = vKind.z;
  if (mode == 0) return 1.0;
  if (amount <= 0.0) return 0.0;
  if (amount >= 1.0) return 1.0;
  if (mode == 1) return clamp((-vHalf.x + 2.0 * vHalf.x * amount - vLocal.x) * uPx + 0.5, 0.0, 1.0);
  if (mode == 2) return clamp((vLocal.y - (vHalf.y - 2.0 * vHalf.y * amount)) * uPx + 0.5, 0.0, 1.0);
  // Radial: clockwise from 12 o'clock.
  float ang = atan(vLocal.x, -vLocal.y);
  if (ang < 0.0) ang += kTau;
  float r = length(vLocal);
  float m = clamp((amount * kTau - ang) * r * uPx + 0.5, 0.0, 1.0);
  if (vLocal.y < 0.0) m = min(m, clamp(vLocal.x * uPx + 0.5, 0.0, 1.0));
  return m;
}

void main() {
  int kind = int(vKind.x + 0.5);
  vec4 outc = vec4(0.0);
#ifdef SHAPES
  // The panel's and the soft shadow's shape, worked out once for both.
  float d = RoundBox(vLocal, vHalf, min(vParams.x, min(vHalf.x, vHalf.y)));
  if (kind == 0) {  // panel
    float shape = Coverage(d, uPx);
    float inner = vParams.y > 0.0 ? Coverage(d + vParams.y, uPx) : shape;
    outc = vec4(vColor.rgb * vColor.a, vColor.a) * inner + vec4(vColor2.rgb * vColor2.a, vColor2.a) * (shape - inner);
  } else if (kind == 1) {  // soft shadow
    float blur = max(vParams.z, 0.5 / uPx);
    float a = vColor.a * (1.0 - smoothstep(-blur, blur, d));
    outc = vec4(vColor.rgb * a, a);
  }
#endif
#ifdef TEXTURED
  vec4 tex = texture(uAtlas, vUv);  // one lookup serves both textured kinds
  if (kind == 2) {  // picture, baked into the picture atlas (premultiplied)
    vec4 p = tex;
    if (vParams.y > 0.5) p = vec4(p.a);
    outc = vec4(p.rgb * vColor.rgb, p.a) * vColor.a;
  } else if (kind == 3) {  // glyph: the atlas holds distance, 0.5 on the edge, 16 steps a pixel
    float dist = (tex.r * 255.0 - 128.0) / 16.0;
    float scale = vParams.x;
    float fill;
    if (vParams.z > 0.0) fill = smoothstep(-vParams.z, vParams.z, dist);
    else fill = clamp(dist * scale + 0.5, 0.0, 1.0);
    float outline = vParams.y > 0.0 ? clamp((dist + vParams.y) * scale + 0.5, 0.0, 1.0) : fill;
    outc = vec4(vColor.rgb * vColor.a, vColor.a) * fill + vec4(vColor2.rgb * vColor2.a, vColor2.a) * max(outline - fill, 0.0);
  }
#endif
  outc *= FillMask();
  if (outc.a <= 0.0 && all(lessThanEqual(outc.rgb, vec3(0.0)))) discard;
  oColor = outc;
}
)";

// The UI as drawn into a layer of its own, copied over the scene texel for pixel.
const char* const kUiLayerVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;  // UI units
uniform vec2 uRef;
void main() { gl_Position = vec4(aPos.x / uRef.x * 2.0 - 1.0, 1.0 - aPos.y / uRef.y * 2.0, 0.0, 1.0); }
)";

// gl_FragCoord counts from the framebuffer's corner and the layer from its own, hence the
// subtraction: with uOrigin.x 420, the pixel at 425.5 truncates to 425 and reads column 5.
// texelFetch does no filtering, so the copy stays sharp, but a fetch outside the texture is
// undefined, so the quad must stay within the area the layer covers. The texels hold the
// premultiplied colours of kUiFragment and have to be blended as such.
const char* const kUiLayerFragment = R"(#version 330 core
uniform sampler2D uLayer;
uniform ivec2 uOrigin;  // the view's corner in the framebuffer
out vec4 oColor;
void main() { oColor = texelFetch(uLayer, ivec2(gl_FragCoord.xy) - uOrigin, 0); }
)";

}  // namespace gf::render::shaders
