# The version the programs, the man pages and the package carry, in VARNOK_VERSION.
#
# A release build is the project's version as it stands. A build from a git checkout adds how
# many commits lead to it and which one (0.1.0+git412.1b18f18), so that every package rebuilt
# from newer sources is newer for dpkg and apt than the one installed before; without that, apt
# answers "already the newest version" and keeps the old programs. VARNOK_RELEASE=ON leaves the
# suffix off.
option(VARNOK_RELEASE "Carry the project's version without the git suffix" OFF)

set(VARNOK_VERSION ${PROJECT_VERSION})
find_package(Git QUIET)
if(NOT VARNOK_RELEASE AND GIT_FOUND AND EXISTS ${CMAKE_SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE varnok_git_count RESULT_VARIABLE varnok_git_count_result
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=7 HEAD
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE varnok_git_hash RESULT_VARIABLE varnok_git_hash_result
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(varnok_git_count_result EQUAL 0 AND varnok_git_hash_result EQUAL 0
     AND varnok_git_count MATCHES "^[0-9]+$" AND varnok_git_hash MATCHES "^[0-9a-f]+$")
    set(VARNOK_VERSION "${PROJECT_VERSION}+git${varnok_git_count}.${varnok_git_hash}")
  endif()
endif()
message(STATUS "Varnok version: ${VARNOK_VERSION}")

# The programs take it from a generated header, written only when the version changed, so that a
# new version builds two small files again rather than whole programs. The version is taken when
# the build is configured; scripts/package.sh configures anew before every package.
configure_file(${CMAKE_CURRENT_LIST_DIR}/VarnokVersion.h.in ${CMAKE_BINARY_DIR}/generated/VarnokVersion.h @ONLY)
