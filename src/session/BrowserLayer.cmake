# Browser layer: legacy markup (pure), the HTTP client (pure) and the engine adapter (Qt).
find_package(PkgConfig REQUIRED)
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)
find_package(CURL REQUIRED)

target_sources(session_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/LegacyMarkup.cpp)
target_link_libraries(session_core PRIVATE PkgConfig::GUMBO)

# Blocking HTTP GET with cookies and time-outs (Qt-free).
add_library(http_core STATIC ${CMAKE_CURRENT_LIST_DIR}/CurlHttpClient.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ProxySetting.cpp)
target_include_directories(http_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(http_core PUBLIC CURL::libcurl)
set_target_properties(http_core PROPERTIES POSITION_INDEPENDENT_CODE ON)

if(NOT VARSEL_PURE_ONLY)
    # The frame queue script, compiled in as a string.
    set(frame_queue_js ${CMAKE_CURRENT_LIST_DIR}/WebEngineFrameQueue.js)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${frame_queue_js})
    file(READ ${frame_queue_js} VARSEL_FRAME_QUEUE_JS)
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/session/WebEngineFrameQueueJs.h
         CONTENT "// Generated from WebEngineFrameQueue.js.\n#pragma once\ninline constexpr char kFrameQueueJs[] = R\"JS(@VARSEL_FRAME_QUEUE_JS@)JS\";\n"
         @ONLY)

    # The only code that includes QtWebEngine headers.
    add_library(webengine_browser STATIC
        ${CMAKE_CURRENT_LIST_DIR}/WebEngineBrowser.cpp
        ${CMAKE_CURRENT_LIST_DIR}/WebEngineBrowser.h)
    target_include_directories(webengine_browser PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
    target_link_libraries(webengine_browser PUBLIC browser common_qt http_core Qt6::Network
                          Qt6::WebEngineCore Qt6::WebEngineWidgets)
endif()
