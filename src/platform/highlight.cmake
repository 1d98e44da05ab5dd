list(APPEND MURELO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/highlight/Attributes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/highlight/Generic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/highlight/Languages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/highlight/Sql.cpp
  ${CMAKE_CURRENT_LIST_DIR}/highlight/Special.cpp
  ${CMAKE_CURRENT_LIST_DIR}/highlight/Markup.cpp
)
