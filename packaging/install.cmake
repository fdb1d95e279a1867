# cmake --install: the programs in bin/, the read-only resources in share/zq/resources (an installed zq
# looks there, beside its bin folder), the desktop entry and the icons where desktops look for them.
include(GNUInstallDirs)

foreach(program zq zq-text zq-server zq-hall)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()

install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zq/resources
        PATTERN README.md EXCLUDE)

if(TARGET zq)
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/zq.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    # The window icon (32x32) and the tray's online icon (16x16) are the product's mark at those sizes.
    install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/245.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME zq.png)
    install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/248.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/16x16/apps RENAME zq.png)
endif()
