# What a Windows program linked against the shared Qt needs beside it to start: Qt's DLLs, the
# platform plugins (the screen's and the tests' offscreen one), the native style, and the mingw-w64
# C++ runtime; and Qt's translations. Copied (stripped) next to the programs in the build folder,
# so they run there under Wine, and installed with them for the portable zip and the installer.
set(plugin_targets Qt6::QWindowsIntegrationPlugin Qt6::QOffscreenIntegrationPlugin
    Qt6::QWindowsVistaStylePlugin)
set(library_targets Qt6::Core Qt6::Gui Qt6::Widgets)
if(TARGET Qt6::Test)
    list(APPEND library_targets Qt6::Test)
endif()

set(runtime_files)
foreach(target ${library_targets} ${plugin_targets})
    if(NOT TARGET ${target})
        message(FATAL_ERROR "The Qt for Windows has no ${target}")
    endif()
    get_target_property(location ${target} IMPORTED_LOCATION_RELEASE)
    if(NOT location)
        get_target_property(location ${target} IMPORTED_LOCATION)
    endif()
    set(folder .)
    if(target IN_LIST plugin_targets)
        # platforms/qwindows.dll, styles/qwindowsvistastyle.dll: the plugin's type is its folder.
        get_filename_component(folder ${location} DIRECTORY)
        get_filename_component(folder ${folder} NAME)
    endif()
    list(APPEND runtime_files "${location}|${folder}")
endforeach()
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE location OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE ${location})
        message(FATAL_ERROR "${CMAKE_CXX_COMPILER} has no ${dll}")
    endif()
    list(APPEND runtime_files "${location}|.")
endforeach()

set(copies)
foreach(entry ${runtime_files})
    string(REPLACE "|" ";" entry ${entry})
    list(GET entry 0 source)
    list(GET entry 1 folder)
    get_filename_component(name ${source} NAME)
    set(copy ${CORVANTH_PROGRAM_DIR}/${folder}/${name})
    add_custom_command(OUTPUT ${copy}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CORVANTH_PROGRAM_DIR}/${folder}
        COMMAND ${CMAKE_STRIP} --strip-unneeded ${source} -o ${copy}
        DEPENDS ${source}
        VERBATIM)
    list(APPEND copies ${copy})
    # The test library and the offscreen platform serve the tests only.
    if(NOT name MATCHES "^(Qt6Test|qoffscreen)")
        install(FILES ${copy} DESTINATION ${CORVANTH_INSTALL_PROGRAMDIR}/${folder})
    endif()
endforeach()

# Qt's own texts (the dialogs' buttons, the edits' menus) in the window's languages: it looks for
# them in translations/ beside itself, as no Qt is installed on the user's system. The .qm files
# are the same on every system, so the host's serve.
set(CORVANTH_QT_TRANSLATIONS ${QT_HOST_PATH}/share/qt6/translations CACHE PATH
    "The folder of Qt's qtbase_*.qm translations")
file(GLOB qt_translations ${CORVANTH_QT_TRANSLATIONS}/qtbase_*.qm)
if(NOT qt_translations)
    message(FATAL_ERROR "No qtbase_*.qm in ${CORVANTH_QT_TRANSLATIONS} (qt6-translations-l10n)")
endif()
foreach(source ${qt_translations})
    get_filename_component(name ${source} NAME)
    set(copy ${CORVANTH_PROGRAM_DIR}/translations/${name})
    add_custom_command(OUTPUT ${copy}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
        DEPENDS ${source}
        VERBATIM)
    list(APPEND copies ${copy})
    install(FILES ${copy} DESTINATION ${CORVANTH_INSTALL_PROGRAMDIR}/translations)
endforeach()
add_custom_target(corvanth_windows_runtime ALL DEPENDS ${copies})
