# Browser layer: legacy markup (pure), the HTTP client (pure) and the engine adapter (Qt).
find_package(PkgConfig REQUIRED)
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)
find_package(CURL REQUIRED)

target_sources(session_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/LegacyMarkup.cpp)
target_link_libraries(session_core PRIVATE PkgConfig::GUMBO)

# Blocking HTTP GET with cookies and time-outs (Qt-free).
add_library(http_core STATIC ${CMAKE_CURRENT_LIST_DIR}/CurlHttpClient.cpp)
target_include_directories(http_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(http_core PUBLIC CURL::libcurl)
set_target_properties(http_core PROPERTIES POSITION_INDEPENDENT_CODE ON)

if(NOT VARSEL_PURE_ONLY AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/WebEngineBrowser.cpp)
    # The only code that includes QtWebEngine headers.
    add_library(webengine_browser STATIC
        ${CMAKE_CURRENT_LIST_DIR}/WebEngineBrowser.cpp
        ${CMAKE_CURRENT_LIST_DIR}/WebEngineBrowser.h
        ${CMAKE_CURRENT_LIST_DIR}/WebEngineBrowser.qrc)
    set_target_properties(webengine_browser PROPERTIES AUTORCC ON)
    target_link_libraries(webengine_browser PUBLIC browser common_qt Qt6::WebEngineCore
                          Qt6::WebEngineWidgets)
endif()
