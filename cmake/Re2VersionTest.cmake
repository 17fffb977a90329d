# Run by ctest with `cmake -P`: the RE2 release is read from a release date that pkg-config
# gives, and is "unknown" where nothing tells it (the library's file name carries only the
# ABI, not the release).
include("${CMAKE_CURRENT_LIST_DIR}/Re2Version.cmake")

function(expect libraries pkg_config_version expected)
  vorkel_re2_version("${libraries}" "${pkg_config_version}" found)
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "libraries [${libraries}], pkg-config ${pkg_config_version}: "
                        "got ${found}, wanted ${expected}")
  endif()
endfunction()

set(elsewhere "/nonexistent/lib/libre2.so.11.0.0")
expect("${elsewhere}" "0.0.0" "unknown")
expect("${elsewhere}" "11.0.0" "unknown")
expect("${elsewhere}" "" "unknown")
expect("${elsewhere}" "2024-07-02" "20240702")
expect("${elsewhere}" "20220601" "20220601")
