# sarumo_windows_resources(TARGET DESCRIPTION [ICON file.ico]): gives a
# Windows program its manifest (long paths, per-monitor DPI, no elevation),
# version information and, when given, its icon.
function(sarumo_windows_resources target description)
  cmake_parse_arguments(R "" "ICON" "" ${ARGN})
  set(SARUMO_RC_NAME ${target})
  set(SARUMO_RC_FILE ${target}.exe)
  set(SARUMO_RC_DESCRIPTION "${description}")
  set(SARUMO_RC_MANIFEST "${PROJECT_SOURCE_DIR}/cmake/windows/sarumo.manifest")
  # "1.02" is version 1, minor 2.
  math(EXPR SARUMO_RC_MINOR "${PROJECT_VERSION_MINOR}")
  if(R_ICON)
    set(SARUMO_RC_ICON_LINE "1 ICON \"${R_ICON}\"")
  else()
    set(SARUMO_RC_ICON_LINE "")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/resources.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
