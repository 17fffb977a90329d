# The regex wrapper mirrors limits inside one release of RE2, which a test compares with the
# RE2 the build links (the engine tells its version neither in its headers nor to pkg-config).
# The version is that of the Debian package that holds the linked library, or else the
# library's file name, which carries its soname.

# Sets OUT to the version of the RE2 library among the LIBRARIES pkg-config found.
function(vorkel_re2_version libraries out)
  set(version "unknown")
  foreach(library IN LISTS libraries)
    get_filename_component(name "${library}" NAME)
    if(NOT name MATCHES "^libre2\\.")
      continue()
    endif()
    get_filename_component(library "${library}" REALPATH)
    get_filename_component(version "${library}" NAME)
    find_program(DPKG_QUERY dpkg-query)
    if(DPKG_QUERY)
      # "libre2-9:amd64: /usr/lib/x86_64-linux-gnu/libre2.so.9.0.0"
      execute_process(COMMAND "${DPKG_QUERY}" --search "${library}"
                      OUTPUT_VARIABLE owner RESULT_VARIABLE rc ERROR_QUIET)
      if(rc EQUAL 0 AND owner MATCHES "^([^:,]+)")
        execute_process(COMMAND "${DPKG_QUERY}" --show "--showformat=\${Version}" "${CMAKE_MATCH_1}"
                        OUTPUT_VARIABLE package_version RESULT_VARIABLE rc ERROR_QUIET)
        if(rc EQUAL 0 AND NOT package_version STREQUAL "")
          set(version "${package_version}")
        endif()
      endif()
    endif()
  endforeach()
  set(${out} "${version}" PARENT_SCOPE)
endfunction()
