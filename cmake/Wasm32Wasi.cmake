# Cross-compiling to WebAssembly for the browser: clang's wasm32-wasi target, with the C and
# C++ libraries Debian ships for it under /usr (wasi-libc, libc++-14-dev-wasm32).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_SYSROOT /usr)
set(CMAKE_AR llvm-ar-14 CACHE FILEPATH "")
set(CMAKE_RANLIB llvm-ranlib-14 CACHE FILEPATH "")
# The layout check reads the page's objects with it; binutils' nm does not know WebAssembly.
set(CMAKE_NM llvm-nm-14 CACHE FILEPATH "")
# The C++ library here is built without exceptions and threads.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
