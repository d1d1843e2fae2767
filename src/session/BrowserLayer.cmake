target_sources(session_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/LegacyMarkup.cpp)
