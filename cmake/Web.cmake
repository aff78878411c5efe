# The browser build: the same targets as on the desktop, on the libraries scripts/web-deps built with
# emscripten from Debian's source packages. Each library is linked by its path: emscripten's own
# "-lSDL2" would switch on its download-only port instead.
set(SNUBBLE_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "Where scripts/web-deps installed")
set(WEB_LIB ${SNUBBLE_WEB_DEPS}/lib)
set(WEB_INCLUDE ${SNUBBLE_WEB_DEPS}/include)
if(NOT EXISTS ${WEB_LIB}/libSDL2.a)
    message(FATAL_ERROR "${WEB_LIB} holds no libSDL2.a: run scripts/web-deps (scripts/build web does)")
endif()

# One imported interface target under the desktop's name: include folders and the archives, in order.
function(snubble_web_library name include)
    add_library(${name} INTERFACE IMPORTED GLOBAL)
    list(TRANSFORM ARGN PREPEND ${WEB_LIB}/)
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${include}"
                                             INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()

snubble_web_library(SQLite::SQLite3 "${WEB_INCLUDE}" libsqlite3.a)
snubble_web_library(nlohmann_json::nlohmann_json "${WEB_INCLUDE}")
snubble_web_library(glm::glm "${WEB_INCLUDE}")
snubble_web_library(PkgConfig::NETTLE "${WEB_INCLUDE}" libnettle.a)
snubble_web_library(PkgConfig::BULLET "${WEB_INCLUDE}/bullet"
                    libBulletSoftBody.a libBulletDynamics.a libBulletCollision.a libLinearMath.a)
snubble_web_library(SDL2::SDL2 "${WEB_INCLUDE}/SDL2" libSDL2.a)
snubble_web_library(PkgConfig::SDL2_MIXER "${WEB_INCLUDE}/SDL2" libSDL2_mixer.a)
snubble_web_library(PkgConfig::SDL2_TTF "${WEB_INCLUDE}/SDL2" libSDL2_ttf.a libfreetype.a)
# WebGL 2 is the browser's OpenGL ES 3; emscripten brings the headers.
add_library(PkgConfig::GLES INTERFACE IMPORTED GLOBAL)
target_link_options(PkgConfig::GLES INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
# Nothing of these in the browser: their sources have web stand-ins (X.web.cpp replaces X.cpp).
add_library(PkgConfig::FFMPEG INTERFACE IMPORTED GLOBAL)
add_library(CURL::libcurl INTERFACE IMPORTED GLOBAL)
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

# The font: the desktop's default font file, found by the game under the same name.
set(SNUBBLE_WEB_FONT /usr/share/fonts/truetype/wqy/wqy-microhei.ttc CACHE FILEPATH "The font the page packs")
set(SNUBBLE_WEB_FONT_AT /usr/share/fonts/truetype/wqy/wqy-microhei.ttc)

# The page: index.html, the .wasm and the resources packed into one data file.
function(snubble_web_page target)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME index SUFFIX .html
                                               RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    target_link_options(${target} PRIVATE
        -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sMINIFY_HTML=0
        # SDL's audio calls these two from its JavaScript (kept in a file: the names start with a dollar)
        -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library-funcs.json
        -sEXPORTED_RUNTIME_METHODS=[\"callMain\"] -lidbfs.js
        "SHELL:--shell-file ${CMAKE_SOURCE_DIR}/web/shell.html"
        "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/resources@${CMAKE_SOURCE_DIR}/resources"
        "SHELL:--preload-file ${SNUBBLE_WEB_FONT}@${SNUBBLE_WEB_FONT_AT}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/shell.html)
endfunction()

# What the browser's C++ library lacks, given by small headers of the game's own (web/compat).
target_include_directories(snubble_options SYSTEM INTERFACE ${CMAKE_SOURCE_DIR}/web/compat)
# The game's sequences hand over from one coroutine to the next directly, which needs WebAssembly's tail
# calls (every current browser has them).
target_compile_options(snubble_options INTERFACE -mtail-call -Wno-deprecated-experimental-coroutine)
target_link_options(snubble_options INTERFACE -mtail-call)
