# Runs at install time, before anything is installed (an install(CODE) rule of cmake/packaging.cmake
# sets INSTALL_FOLDERS, the folders files go to, and RECORD_DIR): notes every folder this install is
# about to make, with DESTDIR, in install_folders.txt beside install_manifest.txt (or with the
# component's name, as the manifest). cmake/uninstall.cmake takes those away again once they are
# empty; a folder that was there before the install is never named. A record of an earlier install
# that was not uninstalled is kept, so the folders that one made are taken away too.
if(CMAKE_INSTALL_COMPONENT)
  set(record "${RECORD_DIR}/install_folders_${CMAKE_INSTALL_COMPONENT}.txt")
else()
  set(record "${RECORD_DIR}/install_folders.txt")
endif()
set(made "")
if(EXISTS "${record}")
  file(STRINGS "${record}" made)
endif()
foreach(folder IN LISTS INSTALL_FOLDERS)
  set(path "$ENV{DESTDIR}${folder}")
  while(path AND NOT path STREQUAL "/" AND NOT EXISTS "${path}")
    list(APPEND made "${path}")
    get_filename_component(path "${path}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
list(JOIN made "\n" text)
file(WRITE "${record}" "${text}\n")
