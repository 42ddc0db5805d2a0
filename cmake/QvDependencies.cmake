# Every third-party library is found once here, so all folders link the same imported targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(CLI11 REQUIRED)
find_package(ZLIB REQUIRED)

pkg_check_modules(QV_PCRE2 REQUIRED IMPORTED_TARGET GLOBAL libpcre2-8)
pkg_check_modules(QV_XML2 REQUIRED IMPORTED_TARGET GLOBAL libxml-2.0)
# The studio reads the GNOME desktop's accessibility settings through GIO.
pkg_check_modules(QV_GIO REQUIRED IMPORTED_TARGET GLOBAL gio-2.0)
pkg_check_modules(QV_PNG REQUIRED IMPORTED_TARGET GLOBAL libpng16)
pkg_check_modules(QV_JPEG REQUIRED IMPORTED_TARGET GLOBAL libjpeg)
pkg_check_modules(QV_WEBP REQUIRED IMPORTED_TARGET GLOBAL libwebp libwebpdemux libwebpmux)
pkg_check_modules(QV_TIFF REQUIRED IMPORTED_TARGET GLOBAL libtiff-4)
pkg_check_modules(QV_LCMS2 REQUIRED IMPORTED_TARGET GLOBAL lcms2)
pkg_check_modules(QV_CAIRO REQUIRED IMPORTED_TARGET GLOBAL cairo)
pkg_check_modules(QV_FONTCONFIG REQUIRED IMPORTED_TARGET GLOBAL fontconfig)
pkg_check_modules(QV_FREETYPE REQUIRED IMPORTED_TARGET GLOBAL freetype2)
pkg_check_modules(QV_HARFBUZZ REQUIRED IMPORTED_TARGET GLOBAL harfbuzz)
pkg_check_modules(QV_POLYCLIPPING REQUIRED IMPORTED_TARGET GLOBAL polyclipping)
pkg_check_modules(QV_CRYPTO REQUIRED IMPORTED_TARGET GLOBAL libcrypto)
pkg_check_modules(QV_ICU REQUIRED IMPORTED_TARGET GLOBAL icu-uc)
pkg_check_modules(QV_UTF8PROC REQUIRED IMPORTED_TARGET GLOBAL libutf8proc)
# Tesseract, libcurl and OpenBLAS are opened on demand (base/loading), so only their headers and
# file names are taken from here: a command that needs none of them loads none of them.
pkg_check_modules(QV_TESSERACT REQUIRED IMPORTED_TARGET GLOBAL tesseract lept)
pkg_check_modules(QV_CURL REQUIRED IMPORTED_TARGET GLOBAL libcurl>=7.85)

# giflib ships no pkg-config file on Debian 12.
find_path(QV_GIF_INCLUDE gif_lib.h REQUIRED)
find_library(QV_GIF_LIBRARY gif REQUIRED)
add_library(qv_giflib INTERFACE)
target_include_directories(qv_giflib INTERFACE ${QV_GIF_INCLUDE})
target_link_libraries(qv_giflib INTERFACE ${QV_GIF_LIBRARY})

# Qt is the studio's alone; folders outside app/ never see it, and the command line never loads it.
if("app" IN_LIST QV_BUILD_SUBDIRS)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets DBus Network WebEngineCore WebEngineWidgets WebChannel Test)
endif()

if(QV_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(QV_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
