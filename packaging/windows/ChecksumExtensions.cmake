# Writes OUTPUT: the file-name extensions of checksum files, one a line, as the rows of the table
# of algorithms (SOURCE, hash/Algorithm.cpp) name them, in the table's order. Read from the
# table's source, since a cross build cannot run a program of its own while it builds; a test on
# Linux holds this list against the table the programs use.
file(READ ${SOURCE} text)

# The arrays of extensions, by name: constexpr std::string_view MD5Extensions[] = {"md5"};
string(REGEX MATCHALL "string_view [A-Za-z0-9_]+Extensions\\[\\] = {[^}]*}" arrays "${text}")
foreach(array ${arrays})
    string(REGEX MATCH "string_view ([A-Za-z0-9_]+)\\[" _ "${array}")
    set(name ${CMAKE_MATCH_1})
    string(REGEX MATCHALL "\"[^\"]+\"" values "${array}")
    string(REPLACE "\"" "" values "${values}")
    set(array_${name} ${values})
endforeach()

# The rows that use them: .Extensions = MD5Extensions,
string(REGEX MATCHALL "\\.Extensions = [A-Za-z0-9_]+" uses "${text}")
if(NOT uses)
    message(FATAL_ERROR "${SOURCE}: no row names extensions")
endif()
set(extensions)
foreach(use ${uses})
    string(REGEX REPLACE "\\.Extensions = " "" name "${use}")
    if(NOT DEFINED array_${name})
        message(FATAL_ERROR "${SOURCE}: the extensions ${name} of a row were not found")
    endif()
    list(APPEND extensions ${array_${name}})
endforeach()
list(REMOVE_DUPLICATES extensions)

list(JOIN extensions "\n" lines)
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT "${lines}\n" @ONLY)
