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


# The library package's control files: its symbols file, which lists every
# exported symbol with the version that first exported it
# (cmake/libjexclient1.symbols; `./run symbols` rewrites it, the test
# library_symbols compares it with the library), and a trigger that has dpkg
# run ldconfig once after installing or removing libraries, in place of the
# maintainer scripts CPack would otherwise write for a library under /usr/lib.
set(JEX_DEB_CONTROL ${PROJECT_BINARY_DIR}/debian-control)
configure_file(${PROJECT_SOURCE_DIR}/cmake/${JEX_DEB_RUNTIME_NAME}.symbols ${JEX_DEB_CONTROL}/runtime/symbols COPYONLY)
file(WRITE ${JEX_DEB_CONTROL}/runtime/triggers "activate-noawait ldconfig\n")
# Control files get the modes Debian asks for (0644, scripts 0755), whatever
# the umask of the checkout.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
    ${JEX_DEB_CONTROL}/runtime/symbols ${JEX_DEB_CONTROL}/runtime/triggers
    # Named here so that CPack writes no ldconfig scripts; they do not exist
    # and so are not packaged.
    ${JEX_DEB_CONTROL}/runtime/none/postinst ${JEX_DEB_CONTROL}/runtime/none/postrm)

# /usr/share/doc/<package>/ of each package: its Debian copyright file and
# its Debian changelog (changelog.Debian.gz, made from
# cmake/debian-changelog.in with the package's name and version); and its
# lintian overrides (cmake/lintian-overrides.in: the one tag that applies to
# uploads into Debian only). Installed only into /usr, as the packages are,
# never into another prefix.
find_program(JEX_GZIP gzip)
set(JEX_DEB_DOCS)
foreach(package ${JEX_DEB_RUNTIME_NAME} libjexclient-dev jexbroker jexctl)
  set(JEX_DEB_PACKAGE ${package})
  set(JEX_DEB_VERSION ${PROJECT_VERSION}-${JEX_DEB_RELEASE})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian-changelog.in ${JEX_DEB_CONTROL}/doc/${package}/changelog.Debian @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/lintian-overrides.in ${JEX_DEB_CONTROL}/overrides/${package} @ONLY)
  if(JEX_GZIP)
    execute_process(COMMAND ${JEX_GZIP} -9nf changelog.Debian WORKING_DIRECTORY ${JEX_DEB_CONTROL}/doc/${package})
  endif()
endforeach()
set(JEX_DEB_COPYRIGHT ${PROJECT_SOURCE_DIR}/cmake/debian-copyright)
set(jex_deb_components runtime development)
set(jex_deb_packages ${JEX_DEB_RUNTIME_NAME} libjexclient-dev)
if(TARGET jexbroker)
  list(APPEND jex_deb_components broker)
  list(APPEND jex_deb_packages jexbroker)
endif()
if(TARGET jexctl)
  list(APPEND jex_deb_components jexctl)
  list(APPEND jex_deb_packages jexctl)
endif()
foreach(component package IN ZIP_LISTS jex_deb_components jex_deb_packages)
  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}\" TYPE FILE
           FILES \"${JEX_DEB_CONTROL}/doc/${package}/changelog.Debian.gz\")
      file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}\" TYPE FILE
           RENAME copyright FILES \"${JEX_DEB_COPYRIGHT}\")
      file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides\" TYPE FILE
           FILES \"${JEX_DEB_CONTROL}/overrides/${package}\")
    endif()
  " COMPONENT ${component})
endforeach()

include(CPack)
