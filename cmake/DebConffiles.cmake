# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) once it has staged each component's
# files and before it makes the Debian packages: every file a package
# installs under /etc becomes one of its conffiles, so that dpkg keeps a
# local change to it on upgrade and asks before replacing it.
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  set(staged "${CPACK_TEMPORARY_DIRECTORY}/${component}")
  file(GLOB_RECURSE etc_files LIST_DIRECTORIES false RELATIVE "${staged}" "${staged}/etc/*")
  if(etc_files)
    list(SORT etc_files)
    list(TRANSFORM etc_files PREPEND "/")
    list(JOIN etc_files "\n" conffiles)
    # The control file must be named "conffiles": one folder per component.
    set(control "${CPACK_TOPLEVEL_DIRECTORY}/control/${component}/conffiles")
    file(WRITE "${control}" "${conffiles}\n")
    string(TOUPPER "${component}" upper)
    list(APPEND CPACK_DEBIAN_${upper}_PACKAGE_CONTROL_EXTRA "${control}")
  endif()
endforeach()
