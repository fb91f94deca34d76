#version 330 core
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
