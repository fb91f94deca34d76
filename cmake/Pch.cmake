# Precompiled headers: the standard library, GLM and JSON are nine tenths of what each source of
# the game parses, and GoogleTest most of the rest of a test's. None of the project's own
# headers is in them, so they change no meaning and a source still includes what it uses.
set(GF_PCH_HEADERS
  <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
  <functional> <limits> <map> <memory> <optional> <random> <set> <sstream> <stdexcept> <string>
  <string_view> <unordered_map> <vector>
  <glm/glm.hpp> <glm/gtc/matrix_transform.hpp> <glm/gtc/quaternion.hpp> <nlohmann/json.hpp>)
add_library(gf_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/Pch.cpp)
target_link_libraries(gf_pch PRIVATE gf_options glm::glm nlohmann_json::nlohmann_json)
target_precompile_headers(gf_pch PRIVATE ${GF_PCH_HEADERS})
if(GF_TESTS)
  add_library(gf_pch_test STATIC ${CMAKE_CURRENT_LIST_DIR}/Pch.cpp)
  target_link_libraries(gf_pch_test PRIVATE gf_options glm::glm nlohmann_json::nlohmann_json GTest::gtest)
  target_compile_options(gf_pch_test PRIVATE ${GF_TEST_CODE_OPTIONS})
  target_precompile_headers(gf_pch_test PRIVATE ${GF_PCH_HEADERS} <gtest/gtest.h>)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # g++ quietly parses the headers again when it cannot use the precompiled ones; say so.
  target_compile_options(gf_options INTERFACE -Winvalid-pch)
endif()
