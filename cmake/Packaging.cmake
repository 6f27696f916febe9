# Debian packages, made by CPack from the install components:
#
#   libjexclient<MAJOR>  component "runtime": the shared library
#   libjexclient-dev     component "development": headers, the .so link, the
#                        CMake package and the pkg-config file
#   jexbroker            component "broker": everything the broker installs
#   jexctl               component "jexctl": the command-line client, its
#                        manual page and bash completion
#
# `./run package` configures a build for /usr and runs cpack; by hand:
# `cpack -G DEB` in a build folder writes the packages to packages/ there.
# Each package also carries its Debian copyright file.

# The XML library is linked into the shared library and hidden there, and
# no installed header names it, so the development package needs only the
# runtime package (whose dependencies come from dpkg-shlibdeps).

set(JEX_DEB_RUNTIME_NAME libjexclient${PROJECT_VERSION_MAJOR})
set(JEX_DEB_RELEASE 1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME jexclient)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's description below starts with its own synopsis line.
# CPackDeb puts the package summary before every component's description
# unless the summary is CPack's default text, so the summary stays that.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_PACKAGE_CONTACT "JexClientLib maintainers <jexclient@example.org>"
    CACHE STRING "Maintainer field of the Debian packages")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Binaries go into the packages stripped, as Debian ships them.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
if(TARGET jexbroker)
  list(APPEND CPACK_COMPONENTS_ALL broker)
endif()
if(TARGET jexctl)
  list(APPEND CPACK_COMPONENTS_ALL jexctl)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${JEX_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Runtime dependencies from the ELF files, and a shlibs file for the library
# so that packages built against it depend on it in turn.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# Files under /etc are conffiles (listed once cpack has staged the files).
# A configuration file belongs under ${CMAKE_INSTALL_FULL_SYSCONFDIR}, which
# is /etc for the /usr prefix of the packages.
if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.19)
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebConffiles.cmake)
endif()

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${JEX_DEB_RUNTIME_NAME})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "client library for the Jex job broker
JexClientLib is a C++17 client library for the Jex job broker: BrokerProxy
offers the broker's operations, each a SOAP envelope posted over HTTP/1.1.
This package holds the shared library.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libjexclient-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "${JEX_DEB_RUNTIME_NAME} (= ${PROJECT_VERSION}-${JEX_DEB_RELEASE})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "client library for the Jex job broker (development files)
JexClientLib is a C++17 client library for the Jex job broker. This package
holds the headers, the CMake package (find_package(JexClient)) and the
pkg-config file (jexclient).")

set(CPACK_DEBIAN_BROKER_PACKAGE_NAME jexbroker)
set(CPACK_DEBIAN_BROKER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_BROKER_DESCRIPTION
    "small stand-in Jex job broker
jexbroker is a small real job broker speaking the Jex broker's SOAP
interface, with an SQLite store, for developing and testing clients on one
machine.")

set(CPACK_DEBIAN_JEXCTL_PACKAGE_NAME jexctl)
set(CPACK_DEBIAN_JEXCTL_PACKAGE_SECTION net)
# dpkg-shlibdeps cannot see the library package being built beside it, so
# jexctl names it itself; the rest are the C and C++ runtimes it links.
set(CPACK_DEBIAN_JEXCTL_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_JEXCTL_PACKAGE_DEPENDS
    "${JEX_DEB_RUNTIME_NAME} (= ${PROJECT_VERSION}-${JEX_DEB_RELEASE}), libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1 (>= 3.0)")
set(CPACK_DEBIAN_JEXCTL_DESCRIPTION
    "command-line client for the Jex job broker
jexctl submits jobs to a Jex job broker, watches them with progress bars,
lists them and reads their results, sends and reads messages, serves a
service's jobs by running any command for each, and administers users,
providers and services. Every command can print JSON for scripts.")

# /usr/share/doc/<package>/copyright in each package.
set(JEX_DEB_COPYRIGHT ${PROJECT_SOURCE_DIR}/cmake/debian-copyright)
install(FILES ${JEX_DEB_COPYRIGHT} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${JEX_DEB_RUNTIME_NAME}
  RENAME copyright COMPONENT runtime)
install(FILES ${JEX_DEB_COPYRIGHT} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libjexclient-dev
  RENAME copyright COMPONENT development)
if(TARGET jexbroker)
  install(FILES ${JEX_DEB_COPYRIGHT} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/jexbroker
    RENAME copyright COMPONENT broker)
endif()
if(TARGET jexctl)
  install(FILES ${JEX_DEB_COPYRIGHT} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/jexctl
    RENAME copyright COMPONENT jexctl)
endif()

include(CPack)
