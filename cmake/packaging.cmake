# Installing callsift and packaging it for Debian. The version comes from the
# project() line alone: the manual page and the package both take it from there.
include(GNUInstallDirs)

configure_file(${PROJECT_SOURCE_DIR}/doc/callsift.1.in ${PROJECT_BINARY_DIR}/callsift.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/doc/callsift-diff.1.in ${PROJECT_BINARY_DIR}/callsift-diff.1
               @ONLY)

# A Windows build makes a zip instead.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows_packaging.cmake)
  return()
endif()

install(TARGETS callsift callsift-diff RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/callsift.1 ${PROJECT_BINARY_DIR}/callsift-diff.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME callsift)
set(CPACK_PACKAGE_VENDOR "The callsift developers")
set(CPACK_PACKAGE_CONTACT "The callsift developers <callsift@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "report console kernel call logs as readable text")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # callsift_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies come from the libraries the binary links: none for a
# static build; else libc6 and libstdc++6, and zlib1g and libzstd1 for
# compressed logs when built with them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The long description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "callsift reads a binary kernel call log recorded on a game console by a call
logger and writes one text line per call: the record's header words and
leading word, the name of the kernel call, and its arguments decoded from a
catalogue of the kernel's 371 exports, with flag and enumeration names in
parentheses, pointed-to structures in braces and strings in double quotes.
A strings-only mode keeps just the calls that carry strings. gzip and zstd
logs are read as they are, and a log still being written can be followed.
callsift-diff compares two logs record by record, leaving out pointers,
handles and header words, and shows where they part as a unified diff.")
# Debian wants the manual page compressed and the licence in the doc folder.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian_files.cmake)
include(CPack)

# Packages the build and checks what the package installs. A sanitizer build
# is not packaged. A package is built from the whole tree: label whole-tree.
if(CALLSIFT_TESTS AND NOT CALLSIFT_SANITIZE AND NOT CALLSIFT_THREAD_SANITIZE)
  add_test(NAME package
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/package_test.sh ${CMAKE_BINARY_DIR}
            $<TARGET_FILE:callsift> ${PROJECT_SOURCE_DIR}/samples/demo.calllog ${PROJECT_VERSION})
  set_tests_properties(package PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS whole-tree)
endif()
