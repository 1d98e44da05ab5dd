list(APPEND MURELO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Document.Builders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Document.Generate.cpp
)
