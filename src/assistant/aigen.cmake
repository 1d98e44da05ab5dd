# Structured generation and the request runner of the AI commands (core).
list(APPEND MURELO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AI.Structured.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AI.Ask.cpp
)
list(APPEND MURELO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Editors.ChatGPT.cpp
)
