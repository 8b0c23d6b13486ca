# The update verification key of a test build. An operator sets ORVANTA_UPDATE_PUBKEY to the
# release key; a test build without one gets a throw-away minisign key pair under
# build/update-key/, made once per build tree, whose public half is compiled in and whose
# secret half the demo dashboard signs its package with. The secret key never leaves the
# build tree. A release build with no key compiles in an empty key, and the updater then
# refuses every update.

if(ORVANTA_UPDATE_PUBKEY STREQUAL "" AND ORVANTA_TEST_HOOKS)
  set(update_key_dir "${CMAKE_BINARY_DIR}/update-key")
  if(NOT EXISTS "${update_key_dir}/minisign.pub" OR NOT EXISTS "${update_key_dir}/minisign.key")
    find_program(MINISIGN_PROGRAM minisign REQUIRED)
    file(MAKE_DIRECTORY "${update_key_dir}")
    file(REMOVE "${update_key_dir}/minisign.pub" "${update_key_dir}/minisign.key")
    execute_process(
      COMMAND "${MINISIGN_PROGRAM}" -G -W -p "${update_key_dir}/minisign.pub"
              -s "${update_key_dir}/minisign.key"
      RESULT_VARIABLE key_rc OUTPUT_QUIET ERROR_VARIABLE key_err)
    if(NOT key_rc EQUAL 0)
      message(FATAL_ERROR "could not create the test update key with minisign: ${key_err}")
    endif()
  endif()
  # The setting is the base64 of the whole public key file (comment line and key line).
  execute_process(COMMAND base64 -w0 "${update_key_dir}/minisign.pub"
                  OUTPUT_VARIABLE test_update_pubkey RESULT_VARIABLE b64_rc)
  if(NOT b64_rc EQUAL 0)
    message(FATAL_ERROR "could not encode the test update key")
  endif()
  # A normal variable: it shadows the empty cache entry for this configure run only, so the
  # cache keeps saying "no operator key".
  set(ORVANTA_UPDATE_PUBKEY "${test_update_pubkey}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${update_key_dir}/minisign.pub")
endif()
