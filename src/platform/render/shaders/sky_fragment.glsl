#version 330 core
in vec3 vColor;
out vec4 oColor;
void main() {
  // A little noise keeps the gradient from banding (interleaved gradient noise: no sin).
  float n = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
  oColor = vec4(vColor + (n - 0.5) / 255.0, 1.0);
}
