# Where the program finds its online services. The defaults point at korrin-server on this
# machine, so a development build works out of the box; a release build sets the real hosts.
option(KORRIN_RELEASE "Build for release: real service hosts, no development overrides" OFF)
set(KORRIN_SITE_BASE_URL "http://127.0.0.1:18080" CACHE STRING "Main site base URL")
set(KORRIN_DESK_BASE_URL "http://127.0.0.1:18081" CACHE STRING "Desk service base URL")
set(KORRIN_DAILY_BASE_URL "http://127.0.0.1:18082" CACHE STRING "Daily password service base URL")
set(KORRIN_PIC_BASE_URL "http://127.0.0.1:18083" CACHE STRING "Picture host base URL")
set(KORRIN_DOWNLOAD_BASE_URL "https://127.0.0.1:18443" CACHE STRING "Download host base URL")
set(KORRIN_DEV_SSID "10000001" CACHE STRING "Account id that sees the developer pages")
if(KORRIN_RELEASE)
  set(default_ca "")
else()
  set(default_ca "${CMAKE_BINARY_DIR}/dev-tls/cert.pem")
endif()
set(KORRIN_EXTRA_CA_FILE "${default_ca}" CACHE STRING
    "Extra CA certificate trusted for HTTPS (development builds trust korrin-server's)")

# A release build only speaks https, except to this machine.
if(KORRIN_RELEASE)
  foreach(var KORRIN_SITE_BASE_URL KORRIN_DESK_BASE_URL KORRIN_DAILY_BASE_URL KORRIN_PIC_BASE_URL
              KORRIN_DOWNLOAD_BASE_URL)
    set(url "${${var}}")
    if(NOT url MATCHES "^https://" AND NOT url MATCHES "^http://(127\\.0\\.0\\.1|localhost|\\[::1\\])(:[0-9]+)?$")
      message(FATAL_ERROR "${var} must be https (or loopback) in a release build: ${url}")
    endif()
  endforeach()
endif()
foreach(var KORRIN_SITE_BASE_URL KORRIN_DESK_BASE_URL KORRIN_DAILY_BASE_URL KORRIN_PIC_BASE_URL
            KORRIN_DOWNLOAD_BASE_URL)
  if(${var} MATCHES "/$" OR ${var} MATCHES "\"|\\\\")
    message(FATAL_ERROR "${var} must be a scheme and host without a trailing slash: ${${var}}")
  endif()
endforeach()
if(KORRIN_RELEASE)
  set(KORRIN_RELEASE_BUILD true)
else()
  set(KORRIN_RELEASE_BUILD false)
endif()
configure_file(${PROJECT_SOURCE_DIR}/src/common/build_settings.h.in
               ${PROJECT_BINARY_DIR}/generated/common/build_settings.h @ONLY)
