# Bibliography references and their formats.
# Core (no widgets):
list(APPEND MURELO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Biblio.Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Settings.Biblio.Core.cpp
)
# Windows and dialogs:
list(APPEND MURELO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Biblio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Settings.Biblio.cpp
)
