# Fails when an include breaks the folder order: a file in src/<folder> (or tests/<folder>) may include
# "<other>/..." only for a subsystem folder that comes at or before <folder> in the building order, and a file
# outside a widgets/ folder may include no "<other>/widgets/..." header (the widget-free targets stay free of
# Qt Widgets). A folder's main.cpp is the program itself, built apart from the folder's libraries: it composes
# every subsystem and is not checked. The headers every file is compiled with (cmake/precompiled/*.h) include
# no header of the program, name each Qt header with its module, and the widget-free one (Core.h) includes no
# Qt Widgets or GoogleTest header, Widgets.h no GoogleTest header: else a file would use what it does not
# include, and a widget-free target Qt Widgets.
#   cmake -DSOURCE_DIR=<tree> -P cmake/CheckIncludeOrder.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not set")
endif()
set(order common library ui drawing composer app viewers workspace librarytools pictures archives batch
    composition gl3d)
set(faults "")
foreach(root src tests)
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}/${root}" "${SOURCE_DIR}/${root}/*.h" "${SOURCE_DIR}/${root}/*.cpp"
       "${SOURCE_DIR}/${root}/*.inc")
  foreach(rel IN LISTS files)
    string(REGEX MATCH "^[^/]+" folder "${rel}")
    list(FIND order "${folder}" own)
    if(own LESS 0)
      continue()  # tests/support and the like: no subsystem of their own
    endif()
    if(root STREQUAL "src" AND rel MATCHES "^[^/]+/main\\.cpp$")
      continue()
    endif()
    set(inWidgets FALSE)
    if(rel MATCHES "/widgets/")
      set(inWidgets TRUE)
    endif()
    file(STRINGS "${SOURCE_DIR}/${root}/${rel}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" inc "${line}")
      string(REGEX MATCH "^[^/]+" target "${inc}")
      list(FIND order "${target}" other)
      if(other LESS 0)
        continue()  # a file of the same folder or a test helper
      endif()
      if(other GREATER own)
        list(APPEND faults "${root}/${rel}: \"${inc}\" (${target} comes after ${folder})")
      elseif(NOT inWidgets AND root STREQUAL "src" AND inc MATCHES "^[^/]+/widgets/")
        list(APPEND faults "${root}/${rel}: \"${inc}\" (a widget header in the widget-free ${folder} target)")
      endif()
    endforeach()
  endforeach()
endforeach()
file(GLOB precompiled RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/cmake/precompiled/*.h")
foreach(rel IN LISTS precompiled)
  file(STRINGS "${SOURCE_DIR}/${rel}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" inc "${line}")
    if(inc MATCHES "^\"")
      list(APPEND faults "${rel}: ${inc} (a header of the program in a precompiled header)")
    elseif(inc MATCHES "^<Q[A-Za-z]*>")
      list(APPEND faults "${rel}: ${inc} (a Qt header without its module in a precompiled header)")
    elseif(rel MATCHES "/Core\\.h$" AND inc MATCHES "^<(QtWidgets/|gtest/)")
      list(APPEND faults "${rel}: ${inc} (a Qt Widgets or GoogleTest header in the widget-free precompiled header)")
    elseif(rel MATCHES "/Widgets\\.h$" AND inc MATCHES "^<gtest/")
      list(APPEND faults "${rel}: ${inc} (a GoogleTest header in the widgets' precompiled header)")
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes that break the folder order:\n  ${text}")
endif()
message(STATUS "Folder order kept")
