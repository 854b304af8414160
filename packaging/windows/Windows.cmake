# The Windows programs (the preset "windows", cross-built by scripts/windows): the trainer
# without a console window, the icon and the version in both programs, and the installer.
#   cmake --build --preset windows --target installer   -> mavoexam-<version>-setup.exe
enable_language(RC)
# The resource scripts are UTF-8.
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} --codepage=65001")

set(MAVO_ICO ${CMAKE_CURRENT_LIST_DIR}/mavoexam.ico)
string(REPLACE "." "," MAVO_RC_VERSION "${PROJECT_VERSION}.0.0")
string(REGEX MATCHALL "[0-9]+" mavo_rc_parts "${MAVO_RC_VERSION}")
list(SUBLIST mavo_rc_parts 0 4 mavo_rc_parts)
string(JOIN "," MAVO_RC_VERSION ${mavo_rc_parts})
function(mavo_windows_resource target description)
  set(MAVO_RC_NAME ${target})
  set(MAVO_RC_DESCRIPTION "${description}")
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/mavoexam.rc.in ${PROJECT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/${target}.rc)
endfunction()
mavo_windows_resource(mavoexam "Автошкола Маво: Экзамен ПДД — тренажёр экзамена ПДД")
mavo_windows_resource(mavoexam-bank "Автошкола Маво: проверка и импорт банка вопросов")
if(TARGET mavoexam-school)
  mavo_windows_resource(mavoexam-school "Автошкола Маво: учащиеся и отчёты на сервере автошколы")
endif()
# A window program: no console window opens behind the trainer. Its --help, --version and
# --progress write to the console it was started from (core/Console.h).
set_target_properties(mavoexam PROPERTIES WIN32_EXECUTABLE ON)
set_target_properties(mavoexam-bank PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

# The installed folder, laid out as Windows programs lay out theirs: the programs with Qt's
# libraries and the compiler's run time beside them, the school edition's (QtKeychain, libpq and
# its OpenSSL), Qt's plugins in folders of their kind (the PostgreSQL driver among them), the
# demo bank (examdata.xml, pictures/, images/), which the trainer starts on. The school's tool
# comes along where it is built.
if(NOT MAVO_WINSDK)
  message(FATAL_ERROR "MAVO_WINSDK: the Windows SDK's folder (scripts/windows sets it)")
endif()
set(MAVO_STAGE ${PROJECT_BINARY_DIR}/stage)
set(mavo_dlls Qt6Core Qt6Gui Qt6Widgets Qt6Sql Qt6Network Qt6Charts libstdc++-6 libgcc_s_seh-1 libwinpthread-1
    libqt6keychain libpq libssl-3-x64 libcrypto-3-x64)
set(mavo_plugins platforms/qwindows styles/qwindowsvistastyle sqldrivers/qsqlite sqldrivers/qsqlpsql
    imageformats/qjpeg imageformats/qgif imageformats/qico imageformats/qwebp)
set(mavo_programs mavoexam mavoexam-bank)
if(TARGET mavoexam-school)
  list(APPEND mavo_programs mavoexam-school)
endif()
find_program(MAVO_MINGW_STRIP ${MAVO_MINGW_TRIPLE}-strip REQUIRED)
find_program(MAVO_MINGW_OBJDUMP ${MAVO_MINGW_TRIPLE}-objdump REQUIRED)
set(mavo_stage_commands)
foreach(program IN LISTS mavo_programs)
  list(APPEND mavo_stage_commands COMMAND ${MAVO_MINGW_STRIP} -o ${MAVO_STAGE}/${program}.exe $<TARGET_FILE:${program}>)
endforeach()
foreach(dll IN LISTS mavo_dlls)
  list(APPEND mavo_stage_commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MAVO_WINSDK}/bin/${dll}.dll ${MAVO_STAGE}/)
endforeach()
foreach(plugin IN LISTS mavo_plugins)
  get_filename_component(kind ${plugin} DIRECTORY)
  list(APPEND mavo_stage_commands
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MAVO_STAGE}/${kind}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MAVO_WINSDK}/plugins/${plugin}.dll ${MAVO_STAGE}/${kind}/)
endforeach()
# Windows's own DLLs, as Wine has them: what the programs may import without bringing it along.
set(MAVO_WINDOWS_DLLS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows
    CACHE PATH "A folder of Windows's own 64-bit DLLs (Wine's), for the check of the installed folder")
add_custom_target(stage
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${MAVO_STAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MAVO_STAGE}
  ${mavo_stage_commands}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/demo/examdata.xml ${MAVO_STAGE}/
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/demo/pictures ${MAVO_STAGE}/pictures
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/demo/images ${MAVO_STAGE}/images
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${MAVO_STAGE}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -DSTAGE=${MAVO_STAGE} -DOBJDUMP=${MAVO_MINGW_OBJDUMP} -DSYSTEM_DLLS=${MAVO_WINDOWS_DLLS}
          -P ${CMAKE_CURRENT_LIST_DIR}/CheckDlls.cmake
  DEPENDS ${mavo_programs} ${CMAKE_CURRENT_LIST_DIR}/CheckDlls.cmake
  COMMENT "The installed folder of the Windows programs, in ${MAVO_STAGE}"
  VERBATIM)

# The installer: NSIS from Debian (makensis).
find_program(MAVO_MAKENSIS makensis)
set(mavo_nsis_school)
if(TARGET mavoexam-school)
  set(mavo_nsis_school -DSCHOOL_TOOL)
endif()
set(MAVO_SETUP ${PROJECT_BINARY_DIR}/mavoexam-${PROJECT_VERSION}-setup.exe)
if(MAVO_MAKENSIS)
  add_custom_target(installer
    COMMAND ${MAVO_MAKENSIS} -V2 -INPUTCHARSET UTF8
            -DVERSION=${PROJECT_VERSION} -DSTAGE=${MAVO_STAGE} -DOUTFILE=${MAVO_SETUP}
            -DICON=${MAVO_ICO} -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
            ${mavo_nsis_school}
            ${CMAKE_CURRENT_LIST_DIR}/mavoexam.nsi
    DEPENDS stage ${CMAKE_CURRENT_LIST_DIR}/mavoexam.nsi
    COMMENT "The installer: ${MAVO_SETUP}"
    VERBATIM)
endif()

# The installed folder's check under Wine, with the unit tests (scripts/windows-test): Qt's
# PostgreSQL driver and libpq load from the folder alone (StageCheck.cpp, StageCheck.cmake).
add_executable(mavoexam-stage-check ${CMAKE_CURRENT_LIST_DIR}/StageCheck.cpp)
target_link_libraries(mavoexam-stage-check PRIVATE mavoschool Qt6::Sql)
add_test(NAME windows_stage
  COMMAND ${CMAKE_COMMAND} -DSTAGE=${MAVO_STAGE} -DCHECK=$<TARGET_FILE:mavoexam-stage-check>
          -DWINE_RUN=${PROJECT_SOURCE_DIR}/scripts/wine-run -DWORK=${PROJECT_BINARY_DIR}/stage-check
          -P ${CMAKE_CURRENT_LIST_DIR}/StageCheck.cmake)
set_tests_properties(windows_stage PROPERTIES PASS_REGULAR_EXPRESSION "stage-check: passed")
