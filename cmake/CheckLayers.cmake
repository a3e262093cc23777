# Fails when a source file includes from a layer above its own. The layers,
# lowest first: data, hindi, widgets, shell, then the task folders, which
# reach each other only through the child-window registry in shell/.
# Run as: cmake -DSOURCE_DIR=<src> -P CheckLayers.cmake
set(ranks data=0 hindi=1 widgets=2 shell=3
    masters=4 members=4 books=4 circulation=4 reports=4 admin=4)
foreach(pair ${ranks})
  string(REPLACE "=" ";" kv ${pair})
  list(GET kv 0 name)
  list(GET kv 1 rank)
  set(rank_${name} ${rank})
endforeach()

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(faults "")
foreach(f ${files})
  string(REGEX MATCH "^[^/]+" layer ${f})
  if(NOT DEFINED rank_${layer})
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^/\"]+/")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^/\"]+)/.*" "\\1" target "${line}")
    if(NOT DEFINED rank_${target} OR target STREQUAL layer)
      continue()
    endif()
    if(NOT rank_${target} LESS rank_${layer})
      list(APPEND faults "${f}: ${line}")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes that run up or across a layer:\n  ${text}")
endif()
message(STATUS "Layers hold: no include runs upward")
