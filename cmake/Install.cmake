# What `cmake --install` puts where (DESTDIR is honoured throughout):
#
#   bin/                       desknote, deskctl, display_server, desktop_host
#   lib/                       libbe.so.1, libbe_interface.so.1 (with their
#                              development links) and the add-on image
#                              libdesknote-addon.so, which desknote loads from
#                              ../lib beside its executable
#   include/desknote/          the kits' public headers
#   lib/pkgconfig/             desknote-be.pc, desknote-interface.pc
#   lib/systemd/user/          the session's user units
#   share/desknote/session/    the unit and autostart templates that
#                              `deskctl session install` fills in
#   share/applications/        the creator's desktop entry
#   share/icons/hicolor/       its icon, from the application's resources
#   share/man/man1/            a page per program, made from its --help
#
# Every installed binary finds the kits by the run path $ORIGIN/../lib, so an
# installed tree can be moved as a whole and needs nothing of the build tree.
include_guard(GLOBAL)

# The release of the whole tree: the programs' --version and the kits' ABI.
set(DESKNOTE_VERSION 0.1.0)
set(DESKNOTE_SOVERSION 0)
set(DESKNOTE_LIBDIR lib)
set(DESKNOTE_PROGRAMS desknote deskctl display_server desktop_host)

# Libraries: a versioned name and SONAME, so that programs built against the
# kits keep running against later compatible releases.
set_target_properties(be be_interface PROPERTIES
	VERSION ${DESKNOTE_VERSION}
	SOVERSION ${DESKNOTE_SOVERSION})
set_target_properties(${DESKNOTE_PROGRAMS} be be_interface desknote-addon PROPERTIES
	INSTALL_RPATH "\$ORIGIN/../${DESKNOTE_LIBDIR}")

# --version: every program but desknote, whose command line is fixed.
foreach(program deskctl display_server desktop_host)
	target_compile_definitions(${program} PRIVATE DESKNOTE_VERSION="${DESKNOTE_VERSION}")
endforeach()

install(TARGETS ${DESKNOTE_PROGRAMS} RUNTIME DESTINATION bin)
install(TARGETS be be_interface
	LIBRARY DESTINATION ${DESKNOTE_LIBDIR} NAMELINK_COMPONENT Development)
install(TARGETS desknote-addon LIBRARY DESTINATION ${DESKNOTE_LIBDIR})

# Public headers: everything in the kits' folders but their private parts.
set(public_headers)
foreach(kit support kernel app storage interface)
	file(GLOB headers ${PROJECT_SOURCE_DIR}/kits/${kit}/*.h)
	list(APPEND public_headers ${headers})
endforeach()
# The check of who could have planted a file is the system's own.
list(FILTER public_headers EXCLUDE REGEX "/UserFile\\.h$")
install(FILES ${public_headers} DESTINATION include/desknote COMPONENT Development)

# pkg-config: the prefix is found from the file's own place, so that the
# files stay right under any prefix given at install time.
foreach(module desknote-be desknote-interface)
	configure_file(${PROJECT_SOURCE_DIR}/packaging/pkgconfig/${module}.pc.in
		${PROJECT_BINARY_DIR}/packaging/${module}.pc @ONLY)
	install(FILES ${PROJECT_BINARY_DIR}/packaging/${module}.pc
		DESTINATION ${DESKNOTE_LIBDIR}/pkgconfig COMPONENT Development)
endforeach()
