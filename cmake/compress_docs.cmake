# Runs inside CPack once the files are staged: Debian wants man pages and the changelog compressed
# with the best gzip level and no time stamp, while `make install` leaves them plain.
file(GLOB_RECURSE staged_docs
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man1/*.1"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/*/changelog")
if(NOT staged_docs)
  message(FATAL_ERROR "No man pages staged under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(doc IN LISTS staged_docs)
  execute_process(COMMAND gzip -9nf "${doc}" RESULT_VARIABLE gzip_result)
  if(NOT gzip_result EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${doc}")
  endif()
endforeach()
