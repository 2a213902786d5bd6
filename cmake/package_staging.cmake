# CPack runs this on the staged package tree before it packs it.
# Modes: the package means the same whatever umask built it: folders 0755,
# the programs under bin and libexec 0755, every other file 0644 (the
# capture helper's group and 0750 come from the postinst's statoverride).
# Debug symbols: each ELF file's go to the -dbgsym tree (CPACK_VX_DEBUG_DIR,
# usr/lib/debug/.build-id/xx/yyyy.debug, found there by the build id the
# stripped program keeps), then it loses them and the sections a package does
# not ship (.comment, .note). Every file and folder takes SOURCE_DATE_EPOCH as
# its time, so one commit gives one package byte for byte.
set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(debug "${CPACK_VX_DEBUG_DIR}")
file(REMOVE_RECURSE "${debug}")
file(MAKE_DIRECTORY "${debug}")
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${stage}/*")
list(SORT entries)
set(build_ids "")
file(CHMOD "${stage}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
foreach(f IN LISTS entries)
  if(IS_SYMLINK "${f}")
    continue()
  endif()
  file(RELATIVE_PATH rel "${stage}" "${f}")
  if(IS_DIRECTORY "${f}" OR rel MATCHES "^usr/(bin|libexec)/")
    file(CHMOD "${f}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD "${f}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
  if(IS_DIRECTORY "${f}")
    continue()
  endif()
  file(READ "${f}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  execute_process(COMMAND "${CPACK_VX_READELF}" --notes "${f}" OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
  if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "${rel} has no build id")
  endif()
  set(id "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
  set(out "${debug}/usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
  get_filename_component(out_dir "${out}" DIRECTORY)
  file(MAKE_DIRECTORY "${out_dir}")
  execute_process(COMMAND "${CPACK_VX_OBJCOPY}" --only-keep-debug --compress-debug-sections "${f}" "${out}"
                  COMMAND_ERROR_IS_FATAL ANY)
  file(CHMOD "${out}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND build_ids "${id}")
  execute_process(COMMAND "${CPACK_VX_STRIP}" --strip-unneeded --remove-section=.comment --remove-section=.note "${f}"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "strip ${f} failed")
  endif()
endforeach()
list(SORT build_ids)
list(JOIN build_ids " " build_ids)
file(WRITE "${debug}.build-ids" "${build_ids}\n")
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_VX_SOURCE_DATE_EPOCH}")
endif()
execute_process(COMMAND find "${stage}" "${debug}" -exec touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
                COMMAND_ERROR_IS_FATAL ANY)
