# The main window wires every feature's panels, so it is defined after all feature folders.
if(NOT VARSEL_PURE_ONLY)
    # Wire<Feature>.cpp of each feature folder connects its panels to the window.
    file(GLOB wire_sources ${CMAKE_CURRENT_LIST_DIR}/../*/Wire*.cpp)
    add_library(app_gui STATIC ${CMAKE_CURRENT_LIST_DIR}/Unit1.cpp ${wire_sources})
    target_link_libraries(app_gui PUBLIC app_services)
    foreach(feature session_gui equipment_gui chat_gui battle_gui monitors_gui w2_gui)
        if(TARGET ${feature})
            target_link_libraries(app_gui PUBLIC ${feature})
        endif()
    endforeach()

    # The engine version this build was made with: the default lowest accepted version.
    try_run(engine_run engine_compiled ${CMAKE_BINARY_DIR}/engine-version
            SOURCES ${CMAKE_SOURCE_DIR}/cmake/EngineVersion.cpp
            LINK_LIBRARIES Qt6::WebEngineCore
            RUN_OUTPUT_VARIABLE engine_version)
    string(REGEX MATCH "^[0-9]+" engine_major "${engine_version}")
    if(NOT engine_major)
        set(engine_major 0)
    endif()
    message(STATUS "Varsel: browser engine ${engine_version} (major ${engine_major})")

    target_sources(webengine_browser PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../session/EngineVersion.cpp)
    add_executable(varsel ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
    target_compile_definitions(varsel PRIVATE VARSEL_BUILT_ENGINE_MAJOR=${engine_major})
    target_link_libraries(varsel PRIVATE app_gui webengine_browser http_core)
    if(TARGET talvik_imports)
        target_link_libraries(varsel PRIVATE talvik_imports)
    endif()
    install(TARGETS varsel RUNTIME DESTINATION ${VARSEL_INSTALL_LIBDIR})
endif()
