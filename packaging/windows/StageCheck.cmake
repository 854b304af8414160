# The test windows_stage: the installed folder's libraries and plugins, copied alone into a
# folder of their own with the check program (StageCheck.cpp), run under Wine without the SDK,
# so that what loads is what the installer carries. MAVO_STAGE_CHECK_SCHOOL, when set, is a
# connection string for the check to connect with (TLS).
#   cmake -DSTAGE=FOLDER -DCHECK=mavoexam-stage-check.exe -DWINE_RUN=scripts/wine-run -DWORK=FOLDER -P StageCheck.cmake
cmake_minimum_required(VERSION 3.21)
if(NOT EXISTS "${STAGE}/mavoexam.exe")
  message(FATAL_ERROR "No installed folder in ${STAGE}: build the target stage (scripts/windows does)")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/sdk-none")
file(GLOB dlls "${STAGE}/*.dll")
file(COPY ${dlls} "${CHECK}" DESTINATION "${WORK}/folder")
foreach(kind platforms sqldrivers)
  file(COPY "${STAGE}/${kind}" DESTINATION "${WORK}/folder")
endforeach()
get_filename_component(check "${CHECK}" NAME)
set(connection)
if(DEFINED ENV{MAVO_STAGE_CHECK_SCHOOL})
  set(connection "$ENV{MAVO_STAGE_CHECK_SCHOOL}")
endif()
# The SDK's folder named for wine-run is an empty one: nothing loads from the SDK.
execute_process(COMMAND ${CMAKE_COMMAND} -E env "MAVO_WINSDK=${WORK}/sdk-none" --unset=WINEPATH
                        "${WINE_RUN}" "${WORK}/folder/${check}" ${connection}
                RESULT_VARIABLE rc)
file(REMOVE_RECURSE "${WORK}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "The installed folder's check failed (${rc})")
endif()
