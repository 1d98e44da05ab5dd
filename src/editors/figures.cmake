list(APPEND MURELO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Select.PlantUML.Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Select.Code.Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Select.Bookmark.Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Select.Lng.Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.AddImage.Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Formula.Core.cpp
)
list(APPEND MURELO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Code.Editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Select.PlantUML.Memo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Lexer.Lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Select.PlantUML.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Select.Code.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Select.Bookmark.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.AddImage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Formula.Render.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Formula.cpp
)
