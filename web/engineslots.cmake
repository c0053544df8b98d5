# The numbers the module's entry and the page's engine share, written once in
# engineslots.json: what each input slot holds, the bits of the options, the
# modes of the fixes and the texts an MSD byte can come from (the converter's
# own numbers, which webentry.cpp checks). The build writes them as C++ enums
# for webentry.cpp and into the engine's script, again whenever the file
# changes.
if(CMAKE_VERSION VERSION_LESS 3.19)
  message(FATAL_ERROR "the page's build reads engineslots.json: it needs CMake 3.19 or later")
endif()

# Writes `strHeader`: an enum per group of `strJsonFile` in namespace
# engineslots. A list numbers its names from 0 and ends with a count
# ("InputSlot": ["SCORE", ...] becomes INPUT_SLOT_SCORE = 0 ... INPUT_SLOT_COUNT);
# an object gives each name its number. Sets `strJsonVar` to the file's text.
function(quillbeat_engine_slots strJsonFile strHeader strJsonVar)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${strJsonFile})
  file(READ ${strJsonFile} strJson)
  set(strOut "// Written by the build from web/engineslots.json, which the page's engine.js\n")
  string(APPEND strOut "// reads too: the numbers are changed there.\n#pragma once\n\nnamespace engineslots {\n")
  string(JSON nGroups LENGTH "${strJson}")
  math(EXPR nLastGroup "${nGroups} - 1")
  foreach(nGroup RANGE ${nLastGroup})
    string(JSON strGroup MEMBER "${strJson}" ${nGroup})
    string(JSON strType TYPE "${strJson}" ${strGroup})
    string(JSON nNames LENGTH "${strJson}" ${strGroup})
    # "InputSlot" -> "INPUT_SLOT_"
    string(REGEX REPLACE "([a-z])([A-Z])" "\\1_\\2" strPrefix "${strGroup}")
    string(TOUPPER "${strPrefix}_" strPrefix)
    string(APPEND strOut "\nenum ${strGroup} {\n")
    math(EXPR nLastName "${nNames} - 1")
    foreach(nName RANGE ${nLastName})
      if(strType STREQUAL "ARRAY")
        string(JSON strName GET "${strJson}" ${strGroup} ${nName})
        set(nValue ${nName})
      else()
        string(JSON strName MEMBER "${strJson}" ${strGroup} ${nName})
        string(JSON nValue GET "${strJson}" ${strGroup} ${strName})
      endif()
      string(APPEND strOut "    ${strPrefix}${strName} = ${nValue},\n")
    endforeach()
    if(strType STREQUAL "ARRAY")
      string(APPEND strOut "    ${strPrefix}COUNT = ${nNames},\n")
    endif()
    string(APPEND strOut "};\n")
  endforeach()
  string(APPEND strOut "\n}  // namespace engineslots\n")
  file(CONFIGURE OUTPUT ${strHeader} CONTENT "${strOut}" @ONLY)
  string(STRIP "${strJson}" strJson)
  set(${strJsonVar} "${strJson}" PARENT_SCOPE)
endfunction()
