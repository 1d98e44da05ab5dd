# The map from each kind of section to its editor.
list(APPEND MURELO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Special.Editors.cpp
)
