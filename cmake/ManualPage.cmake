# quendle_manual_page(TARGET NAME): the program's manual page in section 1 is its own --help,
# laid out by help2man, so the two cannot differ, with the sections --help leaves out (files,
# environment, exit status, examples) from TARGET.h2m.in beside the program's sources (help2man's
# include file, configured by CMake); built with the program (the plain page stays in the
# build tree, for the tests) and installed compressed, as
# Debian keeps manual pages.
function(quendle_manual_page target name)
    find_program(QUENDLE_HELP2MAN help2man REQUIRED)
    find_program(QUENDLE_GZIP gzip REQUIRED)
    set(man ${CMAKE_CURRENT_BINARY_DIR}/${target}.1)
    set(include ${CMAKE_CURRENT_BINARY_DIR}/${target}.h2m)
    configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${target}.h2m.in ${include} @ONLY)
    add_custom_command(
        OUTPUT ${man}.gz ${man}
        COMMAND ${QUENDLE_HELP2MAN} --no-info --section=1 --version-string=${PROJECT_VERSION}
                "--name=${name}" --include=${include} --output=${man} $<TARGET_FILE:${target}>
        COMMAND ${QUENDLE_GZIP} -9nkf ${man}
        DEPENDS ${target} ${include}
        COMMENT "Manual page of ${target} from its --help"
        VERBATIM)
    add_custom_target(${target}_man ALL DEPENDS ${man}.gz)
    install(FILES ${man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
