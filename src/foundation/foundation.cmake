list(APPEND MURELO_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/UTypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SharedTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Code.Style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Schema.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsDefaults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UDM.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Database.Check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UDM.Language.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UDM.Project.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Css.Rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CodeLanguages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Utils.Colors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Utils.Text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Utils.Image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Shared.AsyncTask.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Project.Templates.cpp
)
list(APPEND MURELO_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Shared.Progress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Select.Template.cpp
)
