// Compiled in variants: a software rasterizer runs every branch for every pixel, so quads
// are drawn in runs by what they need. SHAPES draws panels and soft shadows, TEXTURED pictures
// and glyphs, both with FILL for quads under a fill mask (the rare ones).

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
  // Radial: clockwise from 12 o'clock. Coverage of the sector between the start ray and the
  // end ray, each edge antialiased by its distance along the arc; the pixels just left of the
  // start ray read their angle as slightly negative so that edge is soft too.
  float ang = atan(vLocal.x, -vLocal.y);
  if (ang < 0.0) ang += kTau;
  float arc = length(vLocal) * uPx;
  float sweep = amount * kTau;
  float m = min(clamp((sweep - ang) * arc + 0.5, 0.0, 1.0), clamp(ang * arc + 0.5, 0.0, 1.0));
  float wrapped = ang - kTau;
  return max(m, min(clamp((sweep - wrapped) * arc + 0.5, 0.0, 1.0), clamp(wrapped * arc + 0.5, 0.0, 1.0)));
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
