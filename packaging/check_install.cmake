# Installs the build in BUILD_DIR into STAGE and checks the layout.
# cmake -DBUILD_DIR=... -DSTAGE=... -DBINDIR=bin -DDATADIR=share -P check_install.cmake
file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGE}
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()

set(expected
  ${BINDIR}/marlith ${BINDIR}/busflash ${BINDIR}/marlith-cli ${BINDIR}/busflash-cli ${BINDIR}/converter-sim
  ${DATADIR}/applications/marlith.desktop ${DATADIR}/applications/busflash.desktop
  ${DATADIR}/icons/hicolor/48x48/apps/marlith.png ${DATADIR}/icons/hicolor/48x48/apps/busflash.png
  ${DATADIR}/icons/hicolor/256x256/apps/marlith.png ${DATADIR}/icons/hicolor/256x256/apps/busflash.png
  ${DATADIR}/marlith/LANGUAGE/DefaultFlag.bmp
  ${DATADIR}/marlith/LANGUAGE/English.lng)
foreach(language Deutsch Italiano Français Español)
  list(APPEND expected ${DATADIR}/marlith/LANGUAGE/${language}.lng ${DATADIR}/marlith/LANGUAGE/${language}.bmp)
endforeach()
set(missing "")
foreach(file IN LISTS expected)
  if(NOT EXISTS ${STAGE}/${file})
    list(APPEND missing ${file})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "not installed: ${missing}")
endif()

# No firmware image ships; the user's MASTER folder receives the real one.
file(GLOB_RECURSE firmware_like ${STAGE}/*.sim ${STAGE}/*sim52*)
if(firmware_like)
  message(FATAL_ERROR "a firmware-like file is installed: ${firmware_like}")
endif()
file(REMOVE_RECURSE ${STAGE})
