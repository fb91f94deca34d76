# The browser build (Emscripten): the same targets the desktop build finds with find_package,
# made from the libraries tools/web.sh builds into GF_WEB_DEPS.
set(GF_WEB_DEPS "" CACHE PATH "Prefix holding the browser builds of SDL2, Bullet and the SQLite amalgamation")
if(NOT EXISTS ${GF_WEB_DEPS}/lib/libSDL2.a)
  message(FATAL_ERROR "GF_WEB_DEPS='${GF_WEB_DEPS}' holds no browser libraries; build with tools/web.sh")
endif()

enable_language(C)
add_library(glm::glm INTERFACE IMPORTED)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
add_library(PkgConfig::STB INTERFACE IMPORTED)
foreach(t glm::glm nlohmann_json::nlohmann_json PkgConfig::STB)
  set_target_properties(${t} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${GF_WEB_DEPS}/include)
endforeach()
set_target_properties(PkgConfig::STB PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${GF_WEB_DEPS}/include/stb)

add_library(SDL2::SDL2 STATIC IMPORTED)
set_target_properties(SDL2::SDL2 PROPERTIES IMPORTED_LOCATION ${GF_WEB_DEPS}/lib/libSDL2.a
  INTERFACE_INCLUDE_DIRECTORIES ${GF_WEB_DEPS}/include)

add_library(PkgConfig::BULLET INTERFACE IMPORTED)
set_target_properties(PkgConfig::BULLET PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${GF_WEB_DEPS}/include/bullet
  INTERFACE_LINK_LIBRARIES "${GF_WEB_DEPS}/lib/libBulletDynamics.a;${GF_WEB_DEPS}/lib/libBulletCollision.a;${GF_WEB_DEPS}/lib/libLinearMath.a")

# One thread: the store writes inline and no worker needs SharedArrayBuffer.
add_library(gf_sqlite3 STATIC ${GF_WEB_DEPS}/src/sqlite3.c)
target_include_directories(gf_sqlite3 PUBLIC ${GF_WEB_DEPS}/src)
target_compile_definitions(gf_sqlite3 PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DEFAULT_MEMSTATUS=0)
target_compile_options(gf_sqlite3 PRIVATE -w)
add_library(SQLite::SQLite3 ALIAS gf_sqlite3)

# zlib for the share codes, from its Debian sources (the library's files, not its examples).
set(gf_zlib_files adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil)
list(TRANSFORM gf_zlib_files PREPEND ${GF_WEB_DEPS}/src/zlib/)
list(TRANSFORM gf_zlib_files APPEND .c)
add_library(gf_zlib STATIC ${gf_zlib_files})
target_include_directories(gf_zlib PUBLIC ${GF_WEB_DEPS}/src/zlib)
target_compile_options(gf_zlib PRIVATE -w)
add_library(ZLIB::ZLIB ALIAS gf_zlib)

add_library(gf_stb STATIC ${CMAKE_SOURCE_DIR}/web/stb.c)
target_include_directories(gf_stb PRIVATE ${GF_WEB_DEPS}/include/stb)
target_compile_options(gf_stb PRIVATE -w)
set_target_properties(PkgConfig::STB PROPERTIES INTERFACE_LINK_LIBRARIES gf_stb)

add_library(Threads::Threads INTERFACE IMPORTED)
# GL comes with the browser: nothing to link.
add_library(OpenGL::OpenGL INTERFACE IMPORTED)
add_library(OpenGL::EGL INTERFACE IMPORTED)

# The libc++ of this Emscripten keeps coroutines in std::experimental and needs exceptions on.
target_compile_options(gf_options INTERFACE -fexceptions)
target_link_options(gf_options INTERFACE -fexceptions)
# EM_ASM reads its arguments as $0, $1...
target_compile_options(gf_options INTERFACE -Wno-deprecated-experimental-coroutine -Wno-dollar-in-identifier-extension)
# <SDL.h> must find this SDL before the old one Emscripten ships in its sysroot.
target_include_directories(gf_options INTERFACE ${GF_WEB_DEPS}/include/SDL2)
