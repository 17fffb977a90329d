# The regex wrapper mirrors limits inside one release of RE2, which a test compares with the
# RE2 the build links. The engine tells its release neither in its headers nor, always, to
# pkg-config (Debian's re2.pc says 0.0.0), and its library's file name carries only the ABI.
# So the release is that of the Debian package that holds the linked library, or else the
# version pkg-config gives when it is a release date (YYYYMMDD or YYYY-MM-DD); elsewhere it
# is "unknown", and the test says that it cannot tell.

# Sets OUT to the release of the RE2 library among the LIBRARIES pkg-config found, given the
# VERSION pkg-config gave.
function(vorkel_re2_version libraries pkg_config_version out)
  set(version "unknown")
  if(pkg_config_version MATCHES "^([0-9][0-9][0-9][0-9])-?([0-9][0-9])-?([0-9][0-9])$")
    set(version "${CMAKE_MATCH_1}${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
  endif()
  find_program(DPKG_QUERY dpkg-query)
  foreach(library IN LISTS libraries)
    get_filename_component(name "${library}" NAME)
    if(NOT name MATCHES "^libre2\\." OR NOT DPKG_QUERY)
      continue()
    endif()
    get_filename_component(library "${library}" REALPATH)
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
  endforeach()
  set(${out} "${version}" PARENT_SCOPE)
endfunction()
