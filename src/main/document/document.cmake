list(APPEND MURELO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Section.Html.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Section.Kinds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Section.Edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Document.Builders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Document.Generate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Document.Ids.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Export.Files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Export.Document.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Export.Csv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Export.Code.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Export.Markdown.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Export.Markdown.Html.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Section.Insert.Core.cpp
)
