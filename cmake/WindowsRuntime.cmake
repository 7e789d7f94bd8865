# What the Windows programs need beside them, in bin/ of the build tree (so that it runs under
# Wine as it stands) and of the installation (the zip): the Qt DLLs and plugins, the MinGW
# runtime that the programs and the packages share, and the forms' font, which Windows
# machines lack. The GUI tests also get DejaVu Sans there, the fallback face of the Linux runs.

set(quendle_runtime_dlls)
foreach(dll libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(path "${path}" REALPATH)
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "The MinGW runtime ${dll} was not found")
    endif()
    list(APPEND quendle_runtime_dlls ${path})
endforeach()

set(quendle_qt_dlls $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>)
set(quendle_qt_platforms $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
                         $<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin>)
set(quendle_qt_styles $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>)

set(quendle_form_fonts ${QUENDLE_FORM_FONT_DIR}/LiberationSans-Regular.ttf
                       ${QUENDLE_FORM_FONT_DIR}/LiberationSans-Bold.ttf)

# The tests' Qt module goes beside them in the build tree only.
set(quendle_build_only_dlls)
if(QUENDLE_TESTS)
    find_package(Qt6 REQUIRED COMPONENTS Test)
    list(APPEND quendle_build_only_dlls $<TARGET_FILE:Qt6::Test>)
endif()

set(bin ${CMAKE_BINARY_DIR}/bin)
add_custom_target(windows_runtime ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bin}/platforms ${bin}/styles ${bin}/fonts
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${quendle_runtime_dlls} ${quendle_qt_dlls}
            ${quendle_build_only_dlls} ${bin}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${quendle_qt_platforms} ${bin}/platforms
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${quendle_qt_styles} ${bin}/styles
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${quendle_form_fonts}
            ${QUENDLE_FALLBACK_FONT_DIR}/DejaVuSans.ttf ${bin}/fonts
    COMMENT "Copying the Qt DLLs and plugins, the MinGW runtime and the fonts to bin/"
    VERBATIM)

install(FILES ${quendle_runtime_dlls} ${quendle_qt_dlls} DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${quendle_qt_platforms} DESTINATION ${CMAKE_INSTALL_BINDIR}/platforms)
install(FILES ${quendle_qt_styles} DESTINATION ${CMAKE_INSTALL_BINDIR}/styles)
install(FILES ${quendle_form_fonts} DESTINATION ${CMAKE_INSTALL_BINDIR}/fonts)
if(EXISTS /usr/share/doc/fonts-liberation2/copyright)
    install(FILES /usr/share/doc/fonts-liberation2/copyright DESTINATION ${CMAKE_INSTALL_BINDIR}/fonts
            RENAME LiberationSans-copyright.txt)
endif()
