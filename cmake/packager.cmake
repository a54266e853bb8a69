# What a plain install (cmake --install) is told: who answers for its changelog, and where the project
# lives on the web. Nothing made up ships: without a homepage the listing has no homepage field and no
# screenshots. The Debian packages take theirs from debian/control and debian/changelog.
set(KELVARAN_MAINTAINER "" CACHE STRING
  "Who answers for a plain install's Debian-style changelog, \"Name <address>\"; empty: DEBFULLNAME and DEBEMAIL (or EMAIL) as dch takes them")
set(KELVARAN_HOMEPAGE "" CACHE STRING "The project's web site, for the software-centre listing")
set(KELVARAN_SCREENSHOTS_URL "" CACHE STRING
  "Where the site serves data/screenshots/ (default: HOMEPAGE/screenshots/ when a homepage is given)")

set(KELVARAN_PACKAGE_MAINTAINER "${KELVARAN_MAINTAINER}")
if(NOT KELVARAN_PACKAGE_MAINTAINER)
  # Debian's own way of naming whoever builds a package, as dch and debmake read it.
  set(address "$ENV{DEBEMAIL}")
  if(NOT address)
    set(address "$ENV{EMAIL}")
  endif()
  set(name "$ENV{DEBFULLNAME}")
  if(NOT name)
    set(name "$ENV{NAME}")
  endif()
  if(address MATCHES "^(.*[^ ]) *<(.*)>$")
    set(name "${CMAKE_MATCH_1}")
    set(address "${CMAKE_MATCH_2}")
  endif()
  if(NOT address)
    # The builder's own login at this machine, as dch falls back to.
    set(user "$ENV{USER}")
    if(NOT user)
      set(user "$ENV{LOGNAME}")
    endif()
    if(NOT user)
      execute_process(COMMAND id -un OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    cmake_host_system_information(RESULT host QUERY FQDN)
    set(address "${user}@${host}")
  endif()
  if(NOT name)
    set(name "Kelvaran packager")
  endif()
  set(KELVARAN_PACKAGE_MAINTAINER "${name} <${address}>")
endif()

set(KELVARAN_SCREENSHOTS_BASE "${KELVARAN_SCREENSHOTS_URL}")
if(NOT KELVARAN_SCREENSHOTS_BASE AND KELVARAN_HOMEPAGE)
  string(REGEX REPLACE "/*$" "/screenshots/" KELVARAN_SCREENSHOTS_BASE "${KELVARAN_HOMEPAGE}")
endif()
