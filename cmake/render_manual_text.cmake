# Renders the manual page as plain ASCII text with CR LF line ends:
#   cmake -DGROFF=groff -DPAGE=callsift.1 -DOUT=callsift-manual.txt -P render_manual_text.cmake
# No bold or underline by overstriking, and no escape sequences; a warning
# from groff fails the build.
execute_process(
  COMMAND ${GROFF} -man -Tascii -ww -P-c -P-b -P-o -P-u ${PAGE}
  OUTPUT_VARIABLE text
  ERROR_VARIABLE warnings
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff could not render ${PAGE} (${status}):\n${warnings}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
