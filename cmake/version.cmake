# The version a build carries, and the time its package files are stamped with.
# src/base/version.h holds the last release. While CHANGELOG.md has an "## Unreleased" section
# with items, a build is a development build of the next release, NEXT~devN.gHASH (N the number
# of commits), so that each newer build upgrades an older one and the release itself upgrades
# them all; otherwise it is exactly the release.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/base/version.h version_line REGEX "GAME_VERSION = ")
string(REGEX MATCH "[0-9][0-9.]*" KELVARAN_RELEASE_VERSION "${version_line}")

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md)
file(STRINGS ${CMAKE_SOURCE_DIR}/CHANGELOG.md changelog_lines REGEX "^(## |- )")
set(in_unreleased FALSE)
set(KELVARAN_UNRELEASED FALSE)
foreach(line IN LISTS changelog_lines)
  if(line STREQUAL "## Unreleased")
    set(in_unreleased TRUE)
  elseif(line MATCHES "^## ")
    set(in_unreleased FALSE)
  elseif(in_unreleased AND line MATCHES "^- ")
    set(KELVARAN_UNRELEASED TRUE)
  endif()
endforeach()
# The newest release's date, for the man page of a released build.
file(STRINGS ${CMAKE_SOURCE_DIR}/CHANGELOG.md release_lines REGEX "^## [0-9][0-9.]* - [0-9-]+$")
list(GET release_lines 0 KELVARAN_RELEASE_DATE)
string(REGEX REPLACE ".* - " "" KELVARAN_RELEASE_DATE "${KELVARAN_RELEASE_DATE}")

# The commit, when the tree is a git checkout; a new commit configures again.
find_package(Git QUIET)
set(commit_hash "")
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=12 HEAD WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE commit_hash OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE not_git)
  if(not_git)
    set(commit_hash "")
  else()
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE commit_count OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(EXISTS ${git_dir}/logs/HEAD)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/logs/HEAD)
    endif()
  endif()
endif()

if(KELVARAN_UNRELEASED)
  # 1.02 -> 1.03: the last number raised, its width kept.
  string(REGEX MATCH "[0-9]+$" last "${KELVARAN_RELEASE_VERSION}")
  string(REGEX REPLACE "[0-9]+$" "" stem "${KELVARAN_RELEASE_VERSION}")
  string(LENGTH "${last}" width)
  math(EXPR next "${last} + 1")
  string(LENGTH "${next}" next_width)
  while(next_width LESS width)
    string(PREPEND next "0")
    math(EXPR next_width "${next_width} + 1")
  endwhile()
  set(KELVARAN_VERSION "${stem}${next}~dev")
  if(commit_hash)
    string(APPEND KELVARAN_VERSION "${commit_count}.g${commit_hash}")
  endif()
else()
  set(KELVARAN_VERSION "${KELVARAN_RELEASE_VERSION}")
endif()
# A Debian package's build carries the package's own version (debian/rules passes it), so both
# programs say what dpkg says.
set(KELVARAN_PACKAGE_VERSION "" CACHE STRING "The Debian package's version, which the build then carries")
if(KELVARAN_PACKAGE_VERSION)
  set(KELVARAN_VERSION "${KELVARAN_PACKAGE_VERSION}")
endif()

# Every time stamp in the package: SOURCE_DATE_EPOCH when the builder sets it, else the commit's
# time, so that one commit gives the same bytes wherever it is built.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(KELVARAN_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
elseif(commit_hash)
  set(KELVARAN_SOURCE_DATE_EPOCH "${commit_time}")
else()
  set(KELVARAN_SOURCE_DATE_EPOCH "")
endif()
# The date of a development build: its commit's day (string(TIMESTAMP) reads SOURCE_DATE_EPOCH).
set(KELVARAN_BUILD_DATE "${KELVARAN_RELEASE_DATE}")
if(KELVARAN_UNRELEASED AND KELVARAN_SOURCE_DATE_EPOCH)
  set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} "${KELVARAN_SOURCE_DATE_EPOCH}")
  string(TIMESTAMP KELVARAN_BUILD_DATE "%Y-%m-%d" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
elseif(KELVARAN_UNRELEASED)
  string(TIMESTAMP KELVARAN_BUILD_DATE "%Y-%m-%d" UTC)
endif()
