# desknote_test(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>])
# builds one GoogleTest program and registers each of its tests with CTest.
find_package(GTest REQUIRED)
include(GoogleTest)

function(desknote_test name)
	cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
	add_executable(${name} ${ARG_SOURCES})
	target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main
		Threads::Threads)
	target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
	target_compile_definitions(${name} PRIVATE
		DESKNOTE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
		DESKNOTE_BINARY_DIR="${PROJECT_BINARY_DIR}")
	if(NOT ARG_TIMEOUT)
		set(ARG_TIMEOUT 120)
	endif()
	gtest_discover_tests(${name}
		DISCOVERY_MODE PRE_TEST
		PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}")
endfunction()
