# The house's rooms and floors, for the layout check (scripts/check-layout): every library and
# program the build makes of src/, tools/ and issue/ is a room, and every room stands on one
# floor. A room links only rooms on its own floor or below, and the check holds its includes and
# its objects' symbols to those links. The floors, from the bottom up:
set(ZARPH_FLOOR_NAMES
  "the emulated PC"                # and the text tables: below everything, no outside library
  "the program"                    # the magazine program's own folders and its music
  "showing, playing and scripting" # what the hosts draw, sound and drive the program with
  "the hosts"
  "the programs"                   # the reader's options and its start, native and in the page
  "the issue tools")               # zarph-issue, its library, the generators of the sources
set(ZARPH_FLOOR_0 zarph_texttables zarph_pc)
set(ZARPH_FLOOR_1 zarph_screens zarph_ansi zarph_vga zarph_lineedit zarph_music zarph_viewers zarph_shell)
set(ZARPH_FLOOR_2 zarph_display zarph_audio_out zarph_automation)
set(ZARPH_FLOOR_3 zarph_host_keys zarph_run zarph_host_headless zarph_host_window zarph_host_terminal
    zarph_host_browser)
set(ZARPH_FLOOR_4 zarph_main zarph zarph-page)
set(ZARPH_FLOOR_5 zarphissuebase zarphissue zarph-issue ${ZARPH_GENERATOR_NAMES} crunch-art menu-texts font-table
    make-icon)

# Writes BUILD_DIR/layout/rooms.txt: the floors, and each room's kind, folder, sources, links,
# include folders and compiled objects, for the rooms of the given folders' targets that this
# build makes. A library or program of those folders on no floor stops the configure.
# zarph_write_layout(DIRECTORIES folder... [ALSO name build_dir...]), ALSO naming other builds
# of the same sources that the check is to read too (the page's).
function(zarph_write_layout)
  cmake_parse_arguments(LAYOUT "" "" "DIRECTORIES;ALSO" ${ARGN})
  set(on_floors)
  list(LENGTH ZARPH_FLOOR_NAMES floors)
  math(EXPR last "${floors} - 1")
  foreach(index RANGE ${last})
    list(APPEND on_floors ${ZARPH_FLOOR_${index}})
  endforeach()
  foreach(directory ${LAYOUT_DIRECTORIES})
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" AND NOT target IN_LIST on_floors)
        message(FATAL_ERROR "${target} stands on no floor of the house: give it one in cmake/Layout.cmake")
      endif()
    endforeach()
  endforeach()

  set(layout "nm ${CMAKE_NM}\n")
  set(also ${LAYOUT_ALSO})
  while(also)
    list(POP_FRONT also name build)
    string(APPEND layout "also ${name} ${build}\n")
  endwhile()
  foreach(index RANGE ${last})
    list(GET ZARPH_FLOOR_NAMES ${index} floor)
    foreach(room ${ZARPH_FLOOR_${index}})
      if(NOT TARGET ${room})
        continue()  # built by the other build, or not at all here
      endif()
      get_target_property(type ${room} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        string(APPEND layout "archive ${room} $<TARGET_FILE:${room}>\n")
      else()
        string(APPEND layout "objects ${room} $<JOIN:$<TARGET_OBJECTS:${room}>, >\n")
      endif()
      string(APPEND layout "floor ${room} ${index} ${floor}\n"
                           "sourcedir ${room} $<TARGET_PROPERTY:${room},SOURCE_DIR>\n"
                           "sources ${room} $<JOIN:$<TARGET_PROPERTY:${room},SOURCES>, >\n"
                           "links ${room} $<JOIN:$<TARGET_PROPERTY:${room},LINK_LIBRARIES>, >\n"
                           "includes ${room} $<JOIN:$<TARGET_PROPERTY:${room},INCLUDE_DIRECTORIES>, >\n")
    endforeach()
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layout/rooms.txt CONTENT "${layout}")
endfunction()
