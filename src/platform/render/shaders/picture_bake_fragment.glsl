#version 330 core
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
