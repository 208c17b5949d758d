# The Windows zip, callsift-VERSION-win64.zip (make package-windows): one
# folder with callsift.exe and callsift-diff.exe, the read-me files, the
# pages of doc/ and the manual pages as plain
# text with CR LF line ends, which any Windows editor shows. Included from
# packaging.cmake, after the manual page has been configured.
find_program(CALLSIFT_GROFF groff)
if(CALLSIFT_GROFF)
  foreach(page callsift callsift-diff)
    set(manual_text ${PROJECT_BINARY_DIR}/${page}-manual.txt)
    add_custom_command(OUTPUT ${manual_text}
      COMMAND ${CMAKE_COMMAND} -DGROFF=${CALLSIFT_GROFF} -DPAGE=${PROJECT_BINARY_DIR}/${page}.1
              -DOUT=${manual_text} -P ${CMAKE_CURRENT_LIST_DIR}/render_manual_text.cmake
      DEPENDS ${PROJECT_BINARY_DIR}/${page}.1 ${CMAKE_CURRENT_LIST_DIR}/render_manual_text.cmake
      VERBATIM)
    add_custom_target(${page}_manual_text ALL DEPENDS ${manual_text})
    install(FILES ${manual_text} DESTINATION .)
  endforeach()
else()
  message(STATUS "callsift: the manual pages are left out of the Windows zip: groff not found "
                 "(Debian package groff-base)")
endif()

install(TARGETS callsift callsift-diff RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION .)
# The pages the read-me links to, with their pictures and the JSON schemas.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/doc/ DESTINATION doc
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png" PATTERN "*.json")
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME callsift)
set(CPACK_PACKAGE_VENDOR "The callsift developers")
set(CPACK_PACKAGE_FILE_NAME callsift-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
