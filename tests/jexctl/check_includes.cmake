# jexctl is a program on the library's public interface: its sources include
# <jex/Client.h> and no other header of the library.
#   cmake -DROOT=<tools/jexctl folder> -P check_includes.cmake
file(GLOB files "${ROOT}/*.h" "${ROOT}/*.cpp")
set(faults 0)
foreach(f ${files})
  file(STRINGS "${f}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]jex/")
  foreach(line ${includes})
    if(NOT line MATCHES "[\"<]jex/Client\\.h[\">]")
      message("${f}: ${line}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "jexctl includes library headers other than jex/Client.h")
endif()
