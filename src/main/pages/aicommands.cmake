# The AI commands of the main window (windows).
list(APPEND MURELO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AI.Commands.cpp
)
