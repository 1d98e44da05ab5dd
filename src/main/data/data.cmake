list(APPEND MURELO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Projects.Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sections.Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Code.Snippets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Diagram.Data.cpp
)
