# The desktop program as a person installs it: `cmake --install build [--prefix DIR]` puts the
# program in bin, its content in share/stackrunner (where the program finds it, relative to
# itself), and the menu entry, icon and manual page where desktops and `man` look.

# The build tree's program finds the content beside itself, as the installed one does under share.
file(CREATE_LINK ${SR_CONTENT_DIR} ${CMAKE_CURRENT_BINARY_DIR}/content SYMBOLIC)

install(TARGETS stackrunner RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${SR_CONTENT_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/stackrunner)
# The app badge at the desktop's sizes (scripts/make-icons.py draws them); 192 is the content's.
install(FILES ${SR_CONTENT_DIR}/icons/icon_1.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/192x192/apps RENAME stackrunner.png)
foreach(size 48 64 128 256)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/icons/stackrunner-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME stackrunner.png)
endforeach()
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/stackrunner.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The manual page is made from the usage text the program prints for --help.
add_executable(stackrunner_man man_page.cpp options.cpp)
target_include_directories(stackrunner_man PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(stackrunner_man PRIVATE sr_sdk)
target_compile_definitions(stackrunner_man PRIVATE SR_VERSION="${PROJECT_VERSION}")
sr_warnings(stackrunner_man)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/stackrunner.6
                   COMMAND stackrunner_man > ${CMAKE_CURRENT_BINARY_DIR}/stackrunner.6
                   DEPENDS stackrunner_man VERBATIM)
add_custom_target(stackrunner_manpage ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/stackrunner.6)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/stackrunner.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
