# What `cmake --install` puts where (DESTDIR is honoured throughout):
#
#   bin/                       desknote, deskctl, display_server, desktop_host
#   lib/                       libbe.so.0, libbe_interface.so.0 (with their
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

# Manual pages: help2man turns each program's --help (and --version) into
# its page, with the sections of docs/man/<program>.h2m added, so the help
# text is written once.
find_program(HELP2MAN help2man)
if(HELP2MAN)
	set(man_directory ${PROJECT_BINARY_DIR}/share/man/man1)
	set(man_pages)
	set(desknote_summary "text notes on the desktop")
	set(deskctl_summary "drive and inspect a desknote session")
	set(display_server_summary "the display server of a desknote session")
	set(desktop_host_summary "the Desktop of a desknote session")
	foreach(program ${DESKNOTE_PROGRAMS})
		set(page ${man_directory}/${program}.1)
		set(include ${PROJECT_SOURCE_DIR}/docs/man/${program}.h2m)
		set(version_option)
		if(program STREQUAL "desknote")
			set(version_option --version-string=${DESKNOTE_VERSION})
		endif()
		add_custom_command(OUTPUT ${page}
			COMMAND ${CMAKE_COMMAND} -E make_directory ${man_directory}
			COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
				${HELP2MAN} --no-info --section=1 --source=desknote
				--name=${${program}_summary} ${version_option} --include=${include}
				--output=${page} $<TARGET_FILE:${program}>
			DEPENDS ${program} ${include}
			COMMENT "Writing the manual page of ${program}"
			VERBATIM)
		list(APPEND man_pages ${page})
	endforeach()
	add_custom_target(manual_pages ALL DEPENDS ${man_pages})
	install(FILES ${man_pages} DESTINATION share/man/man1)
else()
	message(WARNING "help2man is not installed (scripts/setup.sh installs it): "
		"no manual pages are made or installed")
endif()

# The creator's icon for menus, from the application's own resources: the
# 16 and 32 pixel grids as they are, and the 32 pixel one doubled and
# quadrupled (each pixel a square) for the larger sizes.
set(icon_grids ${PROJECT_SOURCE_DIR}/desknote/resources/icons)
set(icons)
foreach(entry "16;16;1" "32;32;1" "64;32;2" "128;32;4")
	list(GET entry 0 side)
	list(GET entry 1 grid)
	list(GET entry 2 scale)
	set(icon ${PROJECT_BINARY_DIR}/share/icons/hicolor/${side}x${side}/apps/desknote.png)
	add_custom_command(OUTPUT ${icon}
		COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/share/icons/hicolor/${side}x${side}/apps
		COMMAND rescomp --icon-png ${icon} ${grid} ${scale} ${icon_grids}/desknote-${grid}.icon
		DEPENDS rescomp ${icon_grids}/desknote-${grid}.icon
		COMMENT "Drawing the ${side} pixel icon"
		VERBATIM)
	list(APPEND icons ${icon})
	install(FILES ${icon} DESTINATION share/icons/hicolor/${side}x${side}/apps)
endforeach()
add_custom_target(desktop_icons ALL DEPENDS ${icons})

# The session: user units for the display server and the desktop host, an
# autostart entry for desktops without systemd, and the creator's desktop
# entry. Their templates name the programs' folder as @BINDIR@: it is
# filled in at install time (the prefix may be given only then), and by
# `deskctl session install` for the copy it runs from, which finds the
# templates in ../share/desknote/session (the build tree has them too).
set(session_templates
	${PROJECT_SOURCE_DIR}/packaging/session/desknote-display.service.in
	${PROJECT_SOURCE_DIR}/packaging/session/desknote-desktop.service.in
	${PROJECT_SOURCE_DIR}/packaging/session/desknote-autostart.desktop.in)
foreach(template ${session_templates})
	get_filename_component(name ${template} NAME)
	configure_file(${template} ${PROJECT_BINARY_DIR}/share/desknote/session/${name} COPYONLY)
endforeach()
install(FILES ${session_templates} DESTINATION share/desknote/session)
install(CODE "
	set(DESKNOTE_FILL_TEMPLATE \"${PROJECT_SOURCE_DIR}/packaging/session/desknote-display.service.in\")
	set(DESKNOTE_FILL_OUTPUT lib/systemd/user/desknote-display.service)
	include(\"${PROJECT_SOURCE_DIR}/cmake/InstallFilled.cmake\")
	set(DESKNOTE_FILL_TEMPLATE \"${PROJECT_SOURCE_DIR}/packaging/session/desknote-desktop.service.in\")
	set(DESKNOTE_FILL_OUTPUT lib/systemd/user/desknote-desktop.service)
	include(\"${PROJECT_SOURCE_DIR}/cmake/InstallFilled.cmake\")
	set(DESKNOTE_FILL_TEMPLATE \"${PROJECT_SOURCE_DIR}/packaging/session/desknote-autostart.desktop.in\")
	set(DESKNOTE_FILL_OUTPUT etc/xdg/autostart/desknote-session.desktop)
	include(\"${PROJECT_SOURCE_DIR}/cmake/InstallFilled.cmake\")
	set(DESKNOTE_FILL_TEMPLATE \"${PROJECT_SOURCE_DIR}/packaging/desknote.desktop.in\")
	set(DESKNOTE_FILL_OUTPUT share/applications/desknote.desktop)
	include(\"${PROJECT_SOURCE_DIR}/cmake/InstallFilled.cmake\")
")
