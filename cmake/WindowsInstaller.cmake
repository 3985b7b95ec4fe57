# The Windows installer, korvelin-<version>-setup.exe, made by Debian's NSIS (makensis).
install(TARGETS korvelin RUNTIME DESTINATION .)
