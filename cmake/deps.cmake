# Libraries of the field, found once here; areas link the imported targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
# fmt is compiled into the programs from its headers (vx_fmt in util/):
# Debian 12 ships libfmt9 and Debian 13 libfmt10, so a package linked to
# either soname installs on one only.
find_package(fmt REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
if(VX_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
find_package(OpenSSL 3 REQUIRED)

# Standalone Asio is header-only.
add_library(vx_asio INTERFACE)
target_compile_definitions(vx_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(vx_asio INTERFACE Threads::Threads)

# Optional pkg-config modules: an area that needs one checks `TARGET PkgConfig::X`.
macro(vx_pkg name module)
  pkg_check_modules(${name} IMPORTED_TARGET ${module})
endmacro()
vx_pkg(SQLITE3 sqlite3)
vx_pkg(LIBSSH libssh)
vx_pkg(LIBCURL libcurl)
vx_pkg(LDNS ldns)
pkg_check_modules(LIBIDN2 REQUIRED IMPORTED_TARGET libidn2)
vx_pkg(MAXMINDDB libmaxminddb)
vx_pkg(LIBPCAP libpcap)
vx_pkg(LIBNL libnl-3.0)
vx_pkg(LIBNL_ROUTE libnl-route-3.0)
vx_pkg(LIBNL_GENL libnl-genl-3.0)
vx_pkg(GIO gio-2.0)
vx_pkg(LIBBROTLIENC libbrotlienc)
vx_pkg(LIBBROTLIDEC libbrotlidec)
vx_pkg(LIBARGON2 libargon2)
if(VX_BUILD_SHELL)
  vx_pkg(GTK3 gtk+-3.0)
  vx_pkg(WEBKIT webkit2gtk-4.1)
endif()
find_program(VX_NETSNMP_CONFIG net-snmp-config)
