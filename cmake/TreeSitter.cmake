# The tree-sitter runtime and the Python grammar come as C sources from their npm
# packages, pinned by version and sha512. They are fetched once into .deps/ (ignored by
# git); a configured build never needs the network again.

set(VORKEL_DEPS_DIR "${CMAKE_SOURCE_DIR}/.deps" CACHE PATH "Where fetched sources are kept")

# Fetches NAME@VERSION with npm pack, checks the tarball against the pinned sha512 (hex of
# the package's dist.integrity) and unpacks it into ${VORKEL_DEPS_DIR}/NAME-VERSION.
function(vorkel_fetch_npm name version sha512 out_dir)
  set(dir "${VORKEL_DEPS_DIR}/${name}-${version}")
  set(${out_dir} "${dir}" PARENT_SCOPE)
  if(EXISTS "${dir}/.verified")
    return()
  endif()
  file(MAKE_DIRECTORY "${VORKEL_DEPS_DIR}")
  file(LOCK "${VORKEL_DEPS_DIR}/.lock" GUARD FUNCTION TIMEOUT 600)
  if(EXISTS "${dir}/.verified")
    return()
  endif()
  find_program(NPM npm REQUIRED)
  set(tarball "${VORKEL_DEPS_DIR}/${name}-${version}.tgz")
  if(NOT EXISTS "${tarball}")
    execute_process(
      COMMAND "${NPM}" pack --ignore-scripts --silent "${name}@${version}"
      WORKING_DIRECTORY "${VORKEL_DEPS_DIR}"
      RESULT_VARIABLE rc OUTPUT_QUIET)
    if(NOT rc EQUAL 0 OR NOT EXISTS "${tarball}")
      message(FATAL_ERROR "npm pack ${name}@${version} failed")
    endif()
  endif()
  file(SHA512 "${tarball}" actual)
  if(NOT actual STREQUAL sha512)
    file(REMOVE "${tarball}")
    message(FATAL_ERROR "${name}@${version}: sha512 mismatch (got ${actual})")
  endif()
  file(REMOVE_RECURSE "${dir}")
  file(ARCHIVE_EXTRACT INPUT "${tarball}" DESTINATION "${dir}")
  file(TOUCH "${dir}/.verified")
endfunction()

set(VORKEL_TREE_SITTER_VERSION 0.25.1)
set(VORKEL_TREE_SITTER_PYTHON_VERSION 0.25.0)

# dist.integrity sha512-mrcEdkYtHfrK1A6fs3O6FxkBo0Qig5XUXqHhxUOQu0bmPo00QF4XaSx4edpazdHwxnSCjlGKGgIqWdaN4dvTLA==
vorkel_fetch_npm(tree-sitter ${VORKEL_TREE_SITTER_VERSION}
  9ab70476462d1dfacad40e9fb373ba171901a344228395d45ea1e1c54390bb46e63e8d34405e17692c7879da5acdd1f0c674828e518a1a022a59d68de1dbd32c
  TS_RUNTIME_DIR)
# dist.integrity sha512-eCmJx6zQa35GxaCtQD+wXHOhYqBxEL+bp71W/s3fcDMu06MrtzkVXR437dRrCrbrDbyLuUDJpAgycs7ncngLXw==
vorkel_fetch_npm(tree-sitter-python ${VORKEL_TREE_SITTER_PYTHON_VERSION}
  782989c7acd06b7e46c5a0ad403fb05c73a162a07110bf9ba7bd56fecddf70332ed3a32bb739155d1e37edd46b0ab6eb0dbc8bb940c9a4083272cee772780b5f
  TS_PYTHON_DIR)

# The parse is most of the time of a run, so the runtime and the grammar are built with
# full optimisation whatever the build type (a Debug build of the tool still parses at
# full speed); -w because their warnings are not ours to fix.
set(vorkel_third_party_c_options -O3 -w)

set(ts_lib "${TS_RUNTIME_DIR}/package/vendor/tree-sitter/lib")
add_library(tree_sitter STATIC "${ts_lib}/src/lib.c")
target_include_directories(tree_sitter SYSTEM PUBLIC "${ts_lib}/include" PRIVATE "${ts_lib}/src")
target_compile_definitions(tree_sitter PRIVATE _POSIX_C_SOURCE=200112L _DEFAULT_SOURCE)
set_target_properties(tree_sitter PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON)
target_compile_options(tree_sitter PRIVATE ${vorkel_third_party_c_options})

set(ts_py "${TS_PYTHON_DIR}/package/src")
add_library(tree_sitter_python STATIC "${ts_py}/parser.c" "${ts_py}/scanner.c")
target_include_directories(tree_sitter_python PRIVATE "${ts_py}")
set_target_properties(tree_sitter_python PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON)
target_compile_options(tree_sitter_python PRIVATE ${vorkel_third_party_c_options})

