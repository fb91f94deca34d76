#version 330 core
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
