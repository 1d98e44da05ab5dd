# Data templates, data tables and plain tables.
# Core (no widgets):
list(APPEND MURELO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Editors.DataTemplate.Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Table.Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.TableND.Core.cpp
)
# Windows and dialogs:
list(APPEND MURELO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Editors.DataTemplate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.TableND.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.List.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Widgets.cpp
)
