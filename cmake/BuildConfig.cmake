# Turns the operator's cache variables into generated/build_config.h, and the product's names
# (cmake/Product.cmake) into generated/product_names.h and, for the tests and scripts,
# product.env. Nothing here is read at run time: the values are compiled in.

# A test build trusts one extra certificate for the dashboard host. When the file is meant to
# live in the build tree and is not there yet, make a fresh self-signed one (EC P-256, valid
# for the dashboard's host) so a clean clone builds without a manual step. An address also goes
# in as a DNS name: wine's TLS check compares only the DNS names, as text, so the Windows
# program under wine accepts the certificate for 127.0.0.1 only through that entry.
string(REGEX REPLACE "^https://([^:/]+).*$" "\\1" cert_host "${ORVANTA_PRODUCTION_URL}")
string(FIND "${ORVANTA_TEST_CERT_FILE}" "${CMAKE_BINARY_DIR}" in_build_tree)
# One an earlier build tree made for an address without that DNS entry is made again.
if(ORVANTA_TEST_CERT_FILE AND EXISTS "${ORVANTA_TEST_CERT_FILE}" AND in_build_tree EQUAL 0
   AND cert_host MATCHES "^[0-9.]+$")
  execute_process(COMMAND openssl x509 -in "${ORVANTA_TEST_CERT_FILE}" -noout -ext subjectAltName
                  OUTPUT_VARIABLE cert_names ERROR_QUIET)
  string(FIND "${cert_names}" "DNS:${cert_host}" cert_has_name)
  if(cert_has_name EQUAL -1)
    file(REMOVE "${ORVANTA_TEST_CERT_FILE}")
  endif()
endif()
if(ORVANTA_TEST_CERT_FILE AND NOT EXISTS "${ORVANTA_TEST_CERT_FILE}")
  if(in_build_tree EQUAL 0)
    if(cert_host MATCHES "^[0-9.]+$")
      set(cert_san "IP:${cert_host},DNS:${cert_host}")
    else()
      set(cert_san "DNS:${cert_host}")
    endif()
    get_filename_component(cert_dir "${ORVANTA_TEST_CERT_FILE}" DIRECTORY)
    file(MAKE_DIRECTORY "${cert_dir}")
    execute_process(
      COMMAND openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes
              -days 3650 -subj "/CN=${cert_host}" -addext "subjectAltName=${cert_san}"
              -keyout "${cert_dir}/key.pem" -out "${ORVANTA_TEST_CERT_FILE}"
      RESULT_VARIABLE cert_rc OUTPUT_QUIET ERROR_QUIET)
    if(NOT cert_rc EQUAL 0)
      message(FATAL_ERROR "could not create the test certificate with openssl")
    endif()
  else()
    message(FATAL_ERROR "ORVANTA_TEST_CERT_FILE does not exist: ${ORVANTA_TEST_CERT_FILE}")
  endif()
endif()

set(ORVANTA_TEST_CERT_PEM "")
if(ORVANTA_TEST_CERT_FILE)
  file(READ "${ORVANTA_TEST_CERT_FILE}" ORVANTA_TEST_CERT_PEM)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ORVANTA_TEST_CERT_FILE}")
endif()

if(ORVANTA_TEST_HOOKS)
  set(ORVANTA_TEST_HOOKS_VALUE true)
else()
  set(ORVANTA_TEST_HOOKS_VALUE false)
endif()

# The update schedule: 20 s after start, then every 6 hours. A test build may shorten both, so
# end-to-end tests see a check within seconds; any other build refuses to.
set(ORVANTA_UPDATE_FIRST_CHECK_VALUE 20)
set(ORVANTA_UPDATE_INTERVAL_VALUE 21600)
foreach(part FIRST_CHECK INTERVAL)
  set(value "${ORVANTA_TEST_UPDATE_${part}}")
  if(value STREQUAL "")
    continue()
  endif()
  if(NOT ORVANTA_TEST_HOOKS)
    message(FATAL_ERROR "ORVANTA_TEST_UPDATE_${part} is for test builds only (ORVANTA_TEST_HOOKS=ON)")
  endif()
  if(NOT value MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "ORVANTA_TEST_UPDATE_${part} must be a whole number of seconds, got '${value}'")
  endif()
  set(ORVANTA_UPDATE_${part}_VALUE ${value})
endforeach()

configure_file(${CMAKE_SOURCE_DIR}/cmake/product_names.h.in
               ${CMAKE_BINARY_DIR}/generated/product_names.h @ONLY)
# The same names, and the dashboard this build points at, for the tests and scripts
# (<build>/product.env). Each value goes between single quotes, so none may hold one.
string(REGEX MATCH ":([0-9]+)$" port_match "${ORVANTA_PRODUCTION_URL}")
if(port_match)
  set(ORVANTA_DASHBOARD_PORT "${CMAKE_MATCH_1}")
else()
  set(ORVANTA_DASHBOARD_PORT 443)
endif()
foreach(name ORVANTA_PRODUCT_NAME ORVANTA_PUBLISHER ORVANTA_PROGRAM ORVANTA_IDENTIFIER
             ORVANTA_URL_SCHEME ORVANTA_WINDOW_CLASS ORVANTA_SCHEME_KEY ORVANTA_RUN_KEY
             ORVANTA_STARTUP_APPROVED_KEY ORVANTA_PRODUCTION_URL)
  if("${${name}}" MATCHES "'")
    message(FATAL_ERROR "${name} may not contain a single quote: ${${name}}")
  endif()
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/cmake/product.env.in ${CMAKE_BINARY_DIR}/product.env @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_config.h.in
               ${CMAKE_BINARY_DIR}/generated/build_config.h @ONLY)
add_custom_target(orvanta_build_config)
