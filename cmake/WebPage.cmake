# Links the game into build-web/index.html with its wasm, its packed assets and the page's script.
set(GF_WEB ${CMAKE_SOURCE_DIR}/web)
set(GF_FONTS /usr/share/fonts/truetype/dejavu)
set_target_properties(glassfall PROPERTIES OUTPUT_NAME index SUFFIX .html RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_options(glassfall PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1
  -sMINIFY_HTML=0  # Debian's emcc calls htmlmin wrongly
  -sEXPORTED_FUNCTIONS=[_main,_gf_web_flush,_gf_web_prefs]
  -sEXPORTED_RUNTIME_METHODS=[FS,UTF8ToString]
  # SDL 2.26 expects these of a newer Emscripten's library.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${GF_WEB}/library-funcs.json
  -lidbfs.js
  "SHELL:--shell-file ${GF_WEB}/shell.html"
  "SHELL:--pre-js ${GF_WEB}/pre.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${GF_FONTS}/DejaVuSans.ttf@${GF_FONTS}/DejaVuSans.ttf"
  "SHELL:--preload-file ${GF_FONTS}/DejaVuSans-Bold.ttf@${GF_FONTS}/DejaVuSans-Bold.ttf")
set_property(TARGET glassfall APPEND PROPERTY LINK_DEPENDS ${GF_WEB}/shell.html ${GF_WEB}/pre.js)
file(GLOB_RECURSE GF_PACKED_ASSETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
set_property(TARGET glassfall APPEND PROPERTY LINK_DEPENDS ${GF_PACKED_ASSETS})
