# Enciphers resources/rules.json into the program at build time. The key and IV
# are stored scrambled (see unscramble_bytes), never as literals in the sources.
find_program(KELVORANT_OPENSSL openssl REQUIRED)

string(LENGTH "${KELVORANT_DOC_KEY}" _key_len)
string(LENGTH "${KELVORANT_DOC_IV}" _iv_len)
if(NOT _key_len EQUAL 32 OR NOT _iv_len EQUAL 16)
  message(FATAL_ERROR "KELVORANT_DOC_KEY must be 32 and KELVORANT_DOC_IV 16 ASCII characters")
endif()

# Rolling-byte parameters shared by the build script and unscramble_bytes.
set(KELVORANT_SCRAMBLE_START 0xA7)
set(KELVORANT_SCRAMBLE_STEP 0x3D)

set(KELVORANT_RULES_JSON "${CMAKE_SOURCE_DIR}/resources/rules.json")
set(KELVORANT_EMBEDDED_CPP "${CMAKE_BINARY_DIR}/generated/embedded_document.cpp")

# Called from the directory of the target that compiles the generated file.
function(kelvorant_add_embedded_document_command)
add_custom_command(
  OUTPUT "${KELVORANT_EMBEDDED_CPP}"
  COMMAND ${CMAKE_COMMAND}
          "-DIN=${KELVORANT_RULES_JSON}" "-DOUT=${KELVORANT_EMBEDDED_CPP}"
          "-DKEY=${KELVORANT_DOC_KEY}" "-DIV=${KELVORANT_DOC_IV}"
          "-DSTART=${KELVORANT_SCRAMBLE_START}" "-DSTEP=${KELVORANT_SCRAMBLE_STEP}"
          "-DOPENSSL=${KELVORANT_OPENSSL}"
          -P "${CMAKE_SOURCE_DIR}/cmake/encipher_document.cmake"
  DEPENDS "${KELVORANT_RULES_JSON}" "${CMAKE_SOURCE_DIR}/cmake/encipher_document.cmake"
  COMMENT "Enciphering the built-in rules document"
  VERBATIM)
endfunction()
