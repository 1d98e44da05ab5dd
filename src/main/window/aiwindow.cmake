# The AI commands in the main window's menus.
list(APPEND MURELO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/UMain.AI.cpp
)
