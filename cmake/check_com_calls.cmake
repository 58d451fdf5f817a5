# Fails when an object of the COM backend in LIBRARY references
# __cxa_pure_virtual: a call through an interface that the compiler thinks no
# class implements (one declared in an anonymous namespace, say) is replaced by
# a jump to it, and every such call fails at run time.
# Usage: cmake -DNM=<nm> -DLIBRARY=<static library> -DSTAMP=<file> -P check_com_calls.cmake
execute_process(COMMAND "${NM}" -A "${LIBRARY}" OUTPUT_VARIABLE symbols RESULT_VARIABLE rc ERROR_VARIABLE errors)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} ${LIBRARY} failed (${rc}): ${errors}")
endif()
string(REGEX MATCHALL "[^\n]*:uia_com[^:/\n]*\\.obj:[^\n]*" com_symbols "${symbols}")
if(NOT com_symbols)
  message(FATAL_ERROR "${LIBRARY} holds no object of the COM backend (uia_com*.cpp): nothing to check")
endif()
set(bad "")
foreach(line IN LISTS com_symbols)
  if(line MATCHES " __cxa_pure_virtual$")
    string(APPEND bad "  ${line}\n")
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "The COM backend calls a pure virtual function: an interface it calls "
                      "has no visible implementation (declared in an anonymous namespace?)\n${bad}")
endif()
file(TOUCH "${STAMP}")
