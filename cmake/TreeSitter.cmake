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

# The grammar's scanner reads ahead over a run of comment lines again at every line of it;
# cmake/python-scanner-comment-runs.patch makes that linear. It is applied to a copy in the
# build tree, so the fetched sources stay as pinned.
set(vorkel_scanner_patch "${CMAKE_CURRENT_LIST_DIR}/python-scanner-comment-runs.patch")
set(vorkel_patched_scanner "${CMAKE_BINARY_DIR}/tree-sitter-python/scanner.c")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${vorkel_scanner_patch}" "${ts_py}/scanner.c")
find_program(PATCH_PROGRAM patch)
if(NOT PATCH_PROGRAM)
  message(FATAL_ERROR "patch not found: it applies ${vorkel_scanner_patch} (Debian: apt-get install patch)")
endif()
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/tree-sitter-python")
execute_process(
  COMMAND "${PATCH_PROGRAM}" --batch --silent --reject-file=- -o "${vorkel_patched_scanner}"
          "${ts_py}/scanner.c" "${vorkel_scanner_patch}"
  RESULT_VARIABLE patch_result OUTPUT_VARIABLE patch_output ERROR_VARIABLE patch_output)
if(NOT patch_result EQUAL 0)
  file(REMOVE "${vorkel_patched_scanner}")
  message(FATAL_ERROR "${vorkel_scanner_patch} does not apply to ${ts_py}/scanner.c:\n${patch_output}")
endif()

# vorkel_python_grammar(TARGET SCANNER [DEFINITIONS...]): a library of the grammar's parser
# with SCANNER, compiled with DEFINITIONS.
function(vorkel_python_grammar target scanner)
  add_library(${target} STATIC "${ts_py}/parser.c" "${scanner}")
  target_include_directories(${target} PRIVATE "${ts_py}")
  target_compile_definitions(${target} PRIVATE ${ARGN})
  set_target_properties(${target} PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON)
  target_compile_options(${target} PRIVATE ${vorkel_third_party_c_options})
endfunction()

vorkel_python_grammar(tree_sitter_python "${vorkel_patched_scanner}")

# The unpatched scanner, for the test and the fuzzer that compare its trees with the patched
# one's: its language and scanner functions are renamed so both link into one program.
set(vorkel_unpatched_names)
foreach(name create destroy scan serialize deserialize)
  list(APPEND vorkel_unpatched_names
    tree_sitter_python_external_scanner_${name}=tree_sitter_python_unpatched_scanner_${name})
endforeach()
vorkel_python_grammar(tree_sitter_python_unpatched "${ts_py}/scanner.c"
  tree_sitter_python=tree_sitter_python_unpatched ${vorkel_unpatched_names})
set_target_properties(tree_sitter_python_unpatched PROPERTIES EXCLUDE_FROM_ALL ON)

