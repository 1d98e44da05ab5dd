list(APPEND MURELO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Code.Context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Code.Context.Related.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Code.Index.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Code.Parser.Pascal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Code.Relevance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Code.Sources.cpp
)
list(APPEND MURELO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Sources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Select.CodeFile.cpp
)
