list(APPEND MURELO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Requisitos.Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Glossary.Core.cpp
)
list(APPEND MURELO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Cards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Requisitos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Glossary.cpp
)
list(APPEND MURELO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Editors.UserCase.Data.cpp
)
list(APPEND MURELO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Editors.DataControls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.UserCase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.UserCase.Drawing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editor.Actors.cpp
)
