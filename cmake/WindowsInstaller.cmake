# The Windows installer, korvelin-<version>-setup.exe, made by Debian's NSIS (makensis) from
# resources/windows/korvelin.nsi.in.
find_program(KORVELIN_MAKENSIS makensis REQUIRED)
# The licence and the notices that go beside korvelin.exe, with Windows line ends.
configure_file(LICENSE windows/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(THIRD-PARTY-NOTICES.txt windows/THIRD-PARTY-NOTICES.txt @ONLY NEWLINE_STYLE CRLF)
configure_file("${PROJECT_SOURCE_DIR}/resources/windows/korvelin.nsi.in" "${PROJECT_BINARY_DIR}/korvelin.nsi" @ONLY)
add_custom_command(
  OUTPUT "${KORVELIN_INSTALLER}"
  COMMAND "${KORVELIN_MAKENSIS}" -V2 "-DEXE=$<TARGET_FILE:korvelin>" "-DOUTFILE=${KORVELIN_INSTALLER}"
          "${PROJECT_BINARY_DIR}/korvelin.nsi"
  DEPENDS korvelin "${PROJECT_BINARY_DIR}/korvelin.nsi" "${PROJECT_SOURCE_DIR}/resources/korvelin.ico"
          "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt"
  COMMENT "Making the Windows installer"
  VERBATIM)
add_custom_target(installer ALL DEPENDS "${KORVELIN_INSTALLER}")
