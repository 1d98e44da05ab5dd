# Gantt plans and to-do tasks.
# Core (no widgets):
list(APPEND MURELO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Gantt.Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Gantt.Svg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Task.Core.cpp
)
# Windows and dialogs:
list(APPEND MURELO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Gantt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Gantt.View.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Task.cpp
)
