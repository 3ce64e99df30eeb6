# Every outside library is found here once; areas link the imported targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(CURL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(GTest REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base html xml net adv)
pkg_check_modules(TOMMATH REQUIRED IMPORTED_TARGET libtommath)
# The font system under the UI library: the skin font joins its configuration.
pkg_check_modules(FONTS REQUIRED IMPORTED_TARGET fontconfig pangocairo pangofc)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(LIBDW IMPORTED_TARGET libdw)
find_package(OpenSSL REQUIRED)
find_package(EXPAT REQUIRED)
find_package(benchmark QUIET)

# wxWidgets as an imported target, so its flags stay off areas that do not use it.
add_library(kv_wx INTERFACE)
target_include_directories(kv_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(kv_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(kv_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(kv_wx INTERFACE ${wxWidgets_LIBRARIES})

find_program(XVFB_EXECUTABLE Xvfb)
