# Requirements, glossary, use cases and actors: the editors of the structured sections.
# Core (no widgets):
list(APPEND MURELO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Requisitos.Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Glossary.Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.UserCase.Data.cpp
)
# Windows and dialogs:
list(APPEND MURELO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Requisitos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Glossary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.UserCase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.UserCase.Drawing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editor.Actors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.DataControls.cpp
)
