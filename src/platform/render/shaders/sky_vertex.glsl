#version 330 core
// The sky is a strip of quads down the view, one row of corners per colour stop: the
// rasterizer blends the colours, so each pixel costs next to nothing.
uniform vec4 uStops[8];
uniform int uRows;
out vec3 vColor;
void main() {
  int row = gl_VertexID / 2;
  float y = 1.0 - 2.0 * float(row) / float(uRows - 1);
  vColor = uStops[row].rgb;
  gl_Position = vec4((gl_VertexID % 2) == 0 ? -1.0 : 1.0, y, 1.0, 1.0);  // far plane: only where no solid was drawn
}
