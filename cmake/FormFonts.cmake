# The declared fonts (scripts/install-deps.sh installs both): Liberation Sans, the forms' face,
# and DejaVu Sans, the fallback the GUI tests see besides it. Found on the build machine, also
# for a cross build, which ships them (cmake/WindowsRuntime.cmake).
find_path(QUENDLE_FORM_FONT_DIR LiberationSans-Regular.ttf
    PATHS /usr/share/fonts/truetype/liberation2 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_path(QUENDLE_FALLBACK_FONT_DIR DejaVuSans.ttf
    PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT QUENDLE_FORM_FONT_DIR OR NOT QUENDLE_FALLBACK_FONT_DIR)
    message(FATAL_ERROR "The forms' fonts are missing (fonts-liberation2, fonts-dejavu-core): "
                        "run scripts/install-deps.sh")
endif()
