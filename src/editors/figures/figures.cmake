# Figures: images, PlantUML, code listings, formulas, and the diagram additions.
# Core (no widgets):
list(APPEND MURELO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Select.PlantUML.Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Select.Code.Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Select.Bookmark.Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.AddImage.Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Formula.Core.cpp
)
# Windows and dialogs:
list(APPEND MURELO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Select.PlantUML.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Select.PlantUML.Memo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Select.Code.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Select.Bookmark.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.AddImage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Formula.Render.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.Formula.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Diagram.Shadow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Diagram.LibItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Editors.CtrlDiagram.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiagramPreviewM.cpp
)
