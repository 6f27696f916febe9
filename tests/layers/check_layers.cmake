# Checks the line of layers of the library: every source and header below
# ROOT (the jex/ folder) includes library headers of its own layer or of the
# layers below it only, never of a later one:
#
#   port <- dom <- value <- soap <- records <- proxy <- client
#
# Headers at the top of jex/ belong below every layer (JexExport.h,
# Version.h), except the umbrella headers JexClientLib.h and Client.h, which
# sit above all of them and which no library file may include. A folder that is not in the
# line fails the check until it is given its place here.
#
#   cmake -DROOT=<jex folder> -P check_layers.cmake
# Prints each offending include as "FILE includes HEADER (LAYER after
# LAYER)" and fails when there is one.
if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "layers: ROOT must name the library's jex/ folder")
endif()

get_filename_component(ROOT "${ROOT}" ABSOLUTE)
set(LAYERS port dom value soap records proxy client)

# The rank of a path relative to jex/ ("value/JexList.h", "JexClientLib.h"),
# or -1 for a folder not in the line.
function(layer_rank path out)
  if(path MATCHES "^([^/]+)/")
    list(FIND LAYERS "${CMAKE_MATCH_1}" index)
    if(index EQUAL -1)
      set(${out} -1 PARENT_SCOPE)
    else()
      math(EXPR rank "${index} + 1")
      set(${out} ${rank} PARENT_SCOPE)
    endif()
  elseif(path STREQUAL "JexClientLib.h" OR path STREQUAL "Client.h")
    list(LENGTH LAYERS n)
    math(EXPR rank "${n} + 1")
    set(${out} ${rank} PARENT_SCOPE)
  else()
    set(${out} 0 PARENT_SCOPE)
  endif()
endfunction()

function(layer_name rank out)
  list(LENGTH LAYERS n)
  if(rank EQUAL 0)
    set(${out} "the base headers" PARENT_SCOPE)
  elseif(rank GREATER n)
    set(${out} "the umbrella header" PARENT_SCOPE)
  else()
    math(EXPR index "${rank} - 1")
    list(GET LAYERS ${index} name)
    set(${out} "${name}" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.cpp")
list(SORT files)
set(faults 0)
set(checked 0)
foreach(f ${files})
  layer_rank("${f}" own)
  if(own EQUAL -1)
    message("${f}: its folder is not in the line of layers")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  file(STRINGS "${ROOT}/${f}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]jex/")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]jex/([^\">]+)[\">].*$" "\\1" header "${line}")
    layer_rank("${header}" theirs)
    if(theirs EQUAL -1 OR theirs GREATER own)
      layer_name(${own} ownName)
      if(theirs EQUAL -1)
        set(theirName "a folder not in the line")
      else()
        layer_name(${theirs} theirName)
      endif()
      message("${f} includes jex/${header} (${theirName} after ${ownName})")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "layers: no library file found below ${ROOT}")
endif()
if(faults GREATER 0)
  message(FATAL_ERROR "layers: ${faults} include(s) against the line of layers")
endif()
message("layers: ${checked} files, every include follows the line of layers")
