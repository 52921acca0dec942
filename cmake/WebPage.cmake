# The reader's web page (web/): built with the WebAssembly toolchain when it is installed
# (scripts/install-deps web), into build/web/page, where zarph-issue web takes it from.
# Without the toolchain the rest builds as ever and zarph-issue web says what is missing,
# unless ZARPH_REQUIRE_WEB_PAGE is on (./test, ./package): then a missing part stops the
# configure, so that no test of the page is skipped and no package ships without it.
option(ZARPH_BUILD_WEB_PAGE "Build the web page when its toolchain is installed" ON)
option(ZARPH_REQUIRE_WEB_PAGE "Fail when the web page's toolchain is missing" OFF)
set(ZARPH_WEB_SYSROOT /usr/lib/wasm32-wasi)
find_program(ZARPH_WEB_CLANG clang++)
# Debian's lld-14 has the linker as wasm-ld-14 and in LLVM's own folder, where clang finds it;
# the lld package adds the plain name.
find_program(ZARPH_WEB_LINKER NAMES wasm-ld wasm-ld-14 PATHS /usr/lib/llvm-14/bin)
find_program(ZARPH_WEB_OPTIMISER wasm-opt)
find_program(ZARPH_WEB_ARCHIVER llvm-ar-14)
set(ZARPH_WEB_MISSING "")
foreach(need ZARPH_WEB_CLANG ZARPH_WEB_LINKER ZARPH_WEB_OPTIMISER ZARPH_WEB_ARCHIVER)
  if(NOT ${need})
    list(APPEND ZARPH_WEB_MISSING ${need})
  endif()
endforeach()
foreach(library libc.a libc++.a libc++abi.a)
  if(NOT EXISTS ${ZARPH_WEB_SYSROOT}/${library})
    list(APPEND ZARPH_WEB_MISSING ${ZARPH_WEB_SYSROOT}/${library})
  endif()
endforeach()

set(ZARPH_WEB_PAGE_DIR ${CMAKE_BINARY_DIR}/web/page)
if(NOT ZARPH_BUILD_WEB_PAGE)
  set(ZARPH_WEB_PAGE_BUILT OFF)
elseif(ZARPH_WEB_MISSING AND ZARPH_REQUIRE_WEB_PAGE)
  message(FATAL_ERROR "The web page cannot be built (missing: ${ZARPH_WEB_MISSING}); scripts/install-deps web "
                      "installs its toolchain")
elseif(ZARPH_WEB_MISSING AND ZARPH_PROGRAMS_ONLY)
  set(ZARPH_WEB_PAGE_BUILT OFF)
elseif(ZARPH_WEB_MISSING)
  set(ZARPH_WEB_PAGE_BUILT OFF)
  message(STATUS "The web page is not built (missing: ${ZARPH_WEB_MISSING}); scripts/install-deps web installs "
                 "its toolchain")
else()
  set(ZARPH_WEB_PAGE_BUILT ON)
  include(ExternalProject)
  ExternalProject_Add(web-page
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/web
    BINARY_DIR ${CMAKE_BINARY_DIR}/web
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/Wasm32Wasi.cmake
               -DZARPH_GENERATED_DIR=${CMAKE_BINARY_DIR}/generated
               -DZARPH_PAGE_DIR=${ZARPH_WEB_PAGE_DIR}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD OFF
    DEPENDS zarph_generated_sources)
endif()
