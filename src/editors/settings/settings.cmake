# Application, project, code-listing and diagram settings, and the page header and footer.
# Core (no widgets):
list(APPEND MURELO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Settings.App.Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Settings.Pro.Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Settings.Code.Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.HeadFoot.Core.cpp
)
# Windows and dialogs:
list(APPEND MURELO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Settings.App.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Settings.Pro.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Settings.Pro.Options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Settings.Code.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Settings.Widgets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Settings.Draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.HeadFoot.cpp
)
