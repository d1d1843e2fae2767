# Login with saved logins and the mini-map: Qt-free tables and the password vault, then panels.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)

add_library(session_panels_core STATIC
    ${CMAKE_CURRENT_LIST_DIR}/PasswordVault.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SavedLogins.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapRoutes.cpp)
target_link_libraries(session_panels_core PUBLIC app_core common_core PRIVATE PkgConfig::SODIUM)

if(NOT VARSEL_PURE_ONLY)
    add_library(session_gui STATIC
        ${CMAKE_CURRENT_LIST_DIR}/AutorizePanel.cpp
        ${CMAKE_CURRENT_LIST_DIR}/PanelMap.cpp)
    target_link_libraries(session_gui PUBLIC session_panels_core app_services browser common_qt)
endif()
