# Run at install time (install(CODE), cmake/Install.cmake): writes
# DESKNOTE_FILL_TEMPLATE to DESKNOTE_FILL_OUTPUT under the install prefix
# (and DESTDIR), with @BINDIR@ replaced by the installed programs' folder.
set(bindir "${CMAKE_INSTALL_PREFIX}/bin")
set(destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${DESKNOTE_FILL_OUTPUT}")
file(READ "${DESKNOTE_FILL_TEMPLATE}" content)
string(REPLACE "@BINDIR@" "${bindir}" content "${content}")
message(STATUS "Installing: ${destination}")
file(WRITE "${destination}" "${content}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${destination}")
