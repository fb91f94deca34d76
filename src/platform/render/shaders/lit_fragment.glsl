// Compiled three ways: SOLID (opaque, shadowed), GLASS (translucent front faces) and INNER
// (translucent back faces, drawn first). A software rasterizer runs both sides of a branch,
// so each pass gets only the code it needs.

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
