# One static library per subsystem folder; a folder gets its library with its first source.
set(TALMEKO_LIBRARIES "" CACHE INTERNAL "")

function(talmeko_library name)
  file(GLOB _sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${name}/*.cpp ${CMAKE_SOURCE_DIR}/${name}/*.h)
  list(FILTER _sources INCLUDE REGEX "\\.cpp$")
  if(NOT _sources)
    return()
  endif()
  file(GLOB _all CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${name}/*.cpp ${CMAKE_SOURCE_DIR}/${name}/*.h
       ${CMAKE_SOURCE_DIR}/${name}/*.ui ${CMAKE_SOURCE_DIR}/${name}/*.qrc)
  add_library(talmeko_${name} STATIC ${_all})
  target_include_directories(talmeko_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(talmeko_${name} PUBLIC
      Qt6::Core Qt6::Gui Qt6::Widgets Qt6::SerialPort Qt6::Multimedia
      Qt6::Charts Qt6::Sql Qt6::TextToSpeech)
  foreach(dep IN LISTS ARGN)
    if(TARGET talmeko_${dep})
      target_link_libraries(talmeko_${name} PUBLIC talmeko_${dep})
    endif()
  endforeach()
  set(TALMEKO_LIBRARIES ${TALMEKO_LIBRARIES} talmeko_${name} CACHE INTERNAL "")
endfunction()
