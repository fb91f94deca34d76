# One precompiled header for every C++ target: the standard library, GLM and JSON are nine
# tenths of what each source of the game parses. It changes no meaning (no project header is
# in it), so a source must still include what it uses.
add_library(gf_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/Pch.cpp)
target_link_libraries(gf_pch PRIVATE gf_options glm::glm nlohmann_json::nlohmann_json)
target_precompile_headers(gf_pch PRIVATE
  <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
  <functional> <limits> <map> <memory> <optional> <random> <set> <sstream> <stdexcept> <string>
  <string_view> <unordered_map> <vector>
  <glm/glm.hpp> <glm/gtc/matrix_transform.hpp> <glm/gtc/quaternion.hpp> <nlohmann/json.hpp>)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # g++ quietly parses the headers again when it cannot use the precompiled one; say so.
  target_compile_options(gf_options INTERFACE -Winvalid-pch)
endif()

# Called at the end of the top-level list: every C++ target below `dir` reuses gf_pch.
function(gf_reuse_pch dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    get_target_property(sources ${t} SOURCES)
    if(t STREQUAL gf_pch OR NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" OR NOT sources MATCHES "\\.cpp")
      continue()
    endif()
    target_precompile_headers(${t} REUSE_FROM gf_pch)
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d ${subdirs})
    gf_reuse_pch(${d})
  endforeach()
endfunction()
