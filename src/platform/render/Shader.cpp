/*
 * Compiles and links GLSL programs and sets their uniforms by name. Each stage's text passes
 * through WithPrologue into Compile, and the constructor links the two shader objects and then
 * drops them, leaving only the program id to own. The setters find their location through Uniform,
 * which remembers it per program. glUniform calls write to the program in use, so Use() has to
 * come before Set(), with the GL context current throughout.
 */
#include "platform/render/Shader.h"

#include <glm/gtc/type_ptr.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/GL.h"

namespace gf::render {
namespace {

// The sources are written as GLSL 3.30 core; the browser compiles the same text as GLSL ES 3.00,
// which differs only in its version line and the precisions it needs spelled out.
#ifdef __EMSCRIPTEN__
constexpr std::string_view kPrologue =
    "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
    "precision highp sampler2DShadow;\n";
#else
constexpr std::string_view kPrologue = "#version 330 core\n";
#endif

// Swaps the version line only when the text starts with exactly that line. kLitFragment and
// kUiFragment carry none, so whoever puts defines in front of them must begin with it too.
std::string WithPrologue(const char* src) {
  constexpr std::string_view kWritten = "#version 330 core\n";
  std::string_view s(src);
  if (s.substr(0, kWritten.size()) != kWritten) return std::string(s);
  return std::string(kPrologue).append(s.substr(kWritten.size()));
}

GLuint Compile(const std::string& name, GLenum stage, const char* source) {
  const std::string text = WithPrologue(source);
  const char* src = text.c_str();
  GLuint s = glCreateShader(stage);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // The log length may be 0; one zeroed char still gives a terminated, empty string to append.
    std::vector<char> log(size_t(std::max(len, 1)));
    glGetShaderInfoLog(s, len, nullptr, log.data());
    glDeleteShader(s);
    throw std::runtime_error("shader '" + name + "' (" + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                             ") does not compile: " + log.data());
  }
  return s;
}

}  // namespace

Program::Program(const std::string& name, const char* vertex, const char* fragment) {
  GLuint vs = Compile(name, GL_VERTEX_SHADER, vertex);
  GLuint fs = 0;
  try {
    fs = Compile(name, GL_FRAGMENT_SHADER, fragment);
  } catch (...) {
    // Only this local holds the vertex shader, so it must go before the exception leaves.
    glDeleteShader(vs);
    throw;
  }
  id_ = glCreateProgram();
  glAttachShader(id_, vs);
  glAttachShader(id_, fs);
  glLinkProgram(id_);
  // An attached shader is merely marked here; GL frees it together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(id_, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(id_, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(size_t(std::max(len, 1)));
    glGetProgramInfoLog(id_, len, nullptr, log.data());
    // The destructor does not run for a constructor that throws, so the program is deleted by
    // hand.
    glDeleteProgram(id_);
    id_ = 0;
    throw std::runtime_error("shader '" + name + "' does not link: " + log.data());
  }
}

Program::~Program() {
  if (id_) glDeleteProgram(id_);
}

// The source drops to id 0, which its destructor skips, so the program is deleted once.
Program::Program(Program&& o) noexcept : id_(o.id_), uniforms_(std::move(o.uniforms_)) { o.id_ = 0; }

Program& Program::operator=(Program&& o) noexcept {
  if (this != &o) {
    if (id_) glDeleteProgram(id_);
    id_ = o.id_;
    // Locations belong to one program, so the cache travels with the id.
    uniforms_ = std::move(o.uniforms_);
    o.id_ = 0;
  }
  return *this;
}

void Program::Use() const { glUseProgram(id_); }

int Program::Uniform(const char* name) {
  auto it = uniforms_.find(name);
  if (it != uniforms_.end()) return it->second;
  int loc = glGetUniformLocation(id_, name);
  // A -1 is remembered as well: an unknown name asks the driver once, and glUniform calls ignore
  // that location.
  uniforms_.emplace(name, loc);
  return loc;
}

void Program::Set(const char* name, int v) { glUniform1i(Uniform(name), v); }
void Program::Set(const char* name, float v) { glUniform1f(Uniform(name), v); }
void Program::Set(const char* name, glm::vec2 v) { glUniform2fv(Uniform(name), 1, glm::value_ptr(v)); }
void Program::Set(const char* name, glm::ivec2 v) { glUniform2i(Uniform(name), v.x, v.y); }
void Program::Set(const char* name, glm::vec3 v) { glUniform3fv(Uniform(name), 1, glm::value_ptr(v)); }
void Program::Set(const char* name, glm::vec4 v) { glUniform4fv(Uniform(name), 1, glm::value_ptr(v)); }
void Program::Set(const char* name, const glm::mat4& v) { glUniformMatrix4fv(Uniform(name), 1, GL_FALSE, glm::value_ptr(v)); }
// The plain array name gives the location of element 0, and count elements are filled from there.
void Program::Set(const char* name, const glm::vec4* v, int count) {
  glUniform4fv(Uniform(name), count, glm::value_ptr(v[0]));
}

}  // namespace gf::render
