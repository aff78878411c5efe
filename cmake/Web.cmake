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
# The browser's own requests (emscripten's fetch) take libcurl's place: memory only, no cache of its own.
add_library(CURL::libcurl INTERFACE IMPORTED GLOBAL)
target_link_options(CURL::libcurl INTERFACE -sFETCH=1 -sFETCH_SUPPORT_INDEXEDDB=0)
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

# The font: the desktop's default font cut down to the characters the game draws (tools/web/subset-font.py),
# packed under the desktop font's name, where the game looks for it.
set(SNUBBLE_WEB_FONT_SOURCE /usr/share/fonts/truetype/wqy/wqy-microhei.ttc)
set(SNUBBLE_WEB_FONT ${CMAKE_BINARY_DIR}/font/game-font.ttf)
set(SNUBBLE_WEB_FONT_AT /usr/share/fonts/truetype/wqy/wqy-microhei.ttc)
file(GLOB_RECURSE WEB_FONT_TEXTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*.txt ${CMAKE_SOURCE_DIR}/src/*.cpp
     ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/engine/*.cpp ${CMAKE_SOURCE_DIR}/app/*.cpp)
add_custom_command(OUTPUT ${SNUBBLE_WEB_FONT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/font
    COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/web/subset-font.py ${SNUBBLE_WEB_FONT_SOURCE}
            ${SNUBBLE_WEB_FONT} ${CMAKE_SOURCE_DIR}/resources ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/engine
            ${CMAKE_SOURCE_DIR}/app
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/web/subset-font.py ${WEB_FONT_TEXTS}
    COMMENT "The page's font: the characters the game draws")
add_custom_target(web_font DEPENDS ${SNUBBLE_WEB_FONT})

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
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/shell.html
                                                               ${SNUBBLE_WEB_FONT})
    add_dependencies(${target} web_font)
endfunction()

# What the browser's C++ library lacks, given by small headers of the game's own (web/compat).
target_include_directories(snubble_options SYSTEM INTERFACE ${CMAKE_SOURCE_DIR}/web/compat)
# The game's sequences hand over from one coroutine to the next directly, which needs WebAssembly's tail
# calls (every current browser has them).
target_compile_options(snubble_options INTERFACE -mtail-call -Wno-deprecated-experimental-coroutine)
target_link_options(snubble_options INTERFACE -mtail-call)
