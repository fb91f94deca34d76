#pragma once
#include <string>
#include <unordered_map>

#include <glm/glm.hpp>

namespace gf::render {

// One linked GLSL program. Throws std::runtime_error with the compiler's log and the
// program's name when a stage does not compile or link.
class Program {
 public:
  Program() = default;
  Program(const std::string& name, const char* vertex, const char* fragment);
  ~Program();
  Program(Program&& o) noexcept;
  Program& operator=(Program&& o) noexcept;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  void Use() const;
  int Uniform(const char* name);  // -1 when the program has none of that name
  void Set(const char* name, int v);
  void Set(const char* name, float v);
  void Set(const char* name, glm::vec2 v);
  void Set(const char* name, glm::ivec2 v);
  void Set(const char* name, glm::vec3 v);
  void Set(const char* name, glm::vec4 v);
  void Set(const char* name, const glm::mat4& v);
  void Set(const char* name, const glm::vec4* v, int count);
  unsigned id() const { return id_; }

 private:
  unsigned id_ = 0;
  std::unordered_map<std::string, int> uniforms_;
};

namespace shaders {
extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kTrailVertex;
extern const char* const kTrailFragment;
extern const char* const kPictureBakeVertex;
extern const char* const kPictureBakeFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;
extern const char* const kUiLayerVertex;
extern const char* const kUiLayerFragment;
}  // namespace shaders

}  // namespace gf::render
