# Runs inside CPack once the files are staged: Debian wants man pages and the changelog compressed
# with the best gzip level and no time stamp, while `make install` leaves them plain.
foreach(doc IN LISTS CPACK_COMPRESSED_DOCS)
  set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${doc}")
  if(NOT EXISTS "${staged}")
    message(FATAL_ERROR "${doc} is not staged under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
  endif()
  execute_process(COMMAND gzip -9nf "${staged}" RESULT_VARIABLE gzip_result)
  if(NOT gzip_result EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${staged}")
  endif()
endforeach()
